// An emoticon library as a folder: one PNG file per picture, named by its
// id, 8001.png to 8121.png.
#ifndef TOOLS_SKINKIT_EMOTICON_FOLDER_H
#define TOOLS_SKINKIT_EMOTICON_FOLDER_H

#include <cstdint>
#include <string>

#include "tools/skinkit/contract.h"

std::string EmoticonFileName(uint16_t id);  // "8001.png"

#endif  // TOOLS_SKINKIT_EMOTICON_FOLDER_H
