// Findings as skintool prints them: one line each, "PREFIX: FILE:LINE:
// message", then a line for those past the bound, if any.
#ifndef TOOLS_SKINTOOL_PRINT_FINDINGS_H
#define TOOLS_SKINTOOL_PRINT_FINDINGS_H

#include <cstdio>
#include <string>

#include "tools/skinkit/finding.h"

// `prefix` (the library's name for check) and ": " before each line when it
// is not empty; to standard output unless `to` says otherwise.
void PrintFindings(const FindingList &findings, const std::string &prefix, FILE *to = stdout);

#endif  // TOOLS_SKINTOOL_PRINT_FINDINGS_H
