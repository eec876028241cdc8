// Findings as skintool prints them: one line each, "PREFIX: FILE:LINE:
// message", then a line for those past the bound, if any.
#ifndef TOOLS_SKINTOOL_PRINT_FINDINGS_H
#define TOOLS_SKINTOOL_PRINT_FINDINGS_H

#include <string>

#include "tools/skinkit/finding.h"

// `prefix` (the library's name for check) and ": " before each line when it
// is not empty.
void PrintFindings(const FindingList &findings, const std::string &prefix);

#endif  // TOOLS_SKINTOOL_PRINT_FINDINGS_H
