#ifndef TOOLS_SKINTOOL_FILE_IO_H
#define TOOLS_SKINTOOL_FILE_IO_H

#include <string>
#include <vector>

// Reads a whole file; false when it cannot be opened or read, with the
// system's reason in `reason` when one is asked for.
bool ReadWholeFile(const std::string &path, std::vector<unsigned char> &bytes, std::string *reason = nullptr);
// Writes a whole file; false when it cannot be created or written, with the
// system's reason in `reason` when one is asked for.
bool WriteWholeFile(const std::string &path, const std::vector<unsigned char> &bytes,
                    std::string *reason = nullptr);

// "folder/file", with no second separator when the folder ends in one.
std::string JoinPath(const std::string &folder, const std::string &file);
// Creates a directory; true also when it is there already.
bool MakeDirectory(const std::string &path);
// Moves `from` over `to`, replacing what was there in one step.
bool MoveFileOver(const std::string &from, const std::string &to);

#endif  // TOOLS_SKINTOOL_FILE_IO_H
