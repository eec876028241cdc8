// Bytes from outside (a name in skin.ini, a chunk type) as they go into a
// message: whole, and safe to print.
#ifndef TOOLS_SKINKIT_OUTSIDE_TEXT_H
#define TOOLS_SKINKIT_OUTSIDE_TEXT_H

#include <string>

// Printable ASCII and whole UTF-8 characters from U+00A0 on stay as they
// are; a backslash becomes "\\" and every other byte "\xNN", so that a NUL
// cannot cut the line short nor a control character reach the terminal.
std::string EscapedText(const std::string &bytes);

#endif  // TOOLS_SKINKIT_OUTSIDE_TEXT_H
