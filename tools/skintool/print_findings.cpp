/*
 * Builds the prefix once, prints the findings in list order, and closes with a line for the
 * unshown ones when there are some.
 */
#include "tools/skintool/print_findings.h"

#include <cstdio>

void PrintFindings(const FindingList &findings, const std::string &prefix, FILE *to) {
  std::string head = prefix.empty() ? "" : prefix + ": ";
  for (const Finding &f : findings) fprintf(to, "%s%s\n", head.c_str(), FindingText(f).c_str());
  if (findings.unshown) fprintf(to, "%s%s\n", head.c_str(), UnshownText(findings).c_str());
}
