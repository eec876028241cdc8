// The note as a host shows it, composed from the skin's own exports.
#ifndef TOOLS_SKINKIT_PREVIEW_H
#define TOOLS_SKINKIT_PREVIEW_H

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tools/skinkit/compose.h"
#include "tools/skinkit/library.h"
#include "tools/skinkit/pack.h"

struct PreviewOptions {
  int scale = 1;
  bool overlay = false;  // outline and label every layout rectangle
};

struct Preview {
  Canvas canvas;
  // Where the note image's top-left pixel lies on the canvas, before
  // scaling: the canvas grows to hold every layout rectangle, and the pin
  // area starts above the image.
  int originX = 0, originY = 0;
  std::vector<std::string> warnings;  // parts that could not be drawn
};

// What a preview draws: the skin's images and layout rectangles by id, from
// a library's exports or straight from a folder.
struct SkinParts {
  std::string name;                           // the library or folder, for messages
  std::map<uint16_t, Image> images;           // those that could be read
  std::vector<std::pair<uint16_t, RECT>> rects;
  std::map<uint16_t, std::string> labels;     // the overlay's; the id where none
};

// The library's module must be loaded (LoadLibraryModule).
void SkinPartsFromLibrary(const Library &library, SkinParts &parts, std::vector<std::string> &warnings);
// The folder's images decoded as they are, whatever checks they fail, and
// its skin.ini's rectangles labelled by their names there.
void SkinPartsFromFolder(const std::string &name, const FolderFiles &folder, SkinParts &parts,
                         std::vector<std::string> &warnings);

// False with `error` set when there is no note image to draw on.
bool ComposePreview(const SkinParts &parts, const PreviewOptions &options, Preview &preview, std::string &error);
// The folder's note as it is, whatever checks it fails: SkinPartsFromFolder
// then ComposePreview, `parts` and the warnings kept for the front end.
bool ComposeFolder(const std::string &name, const FolderFiles &folder, const PreviewOptions &options,
                   SkinParts &parts, Preview &preview, std::string &error);
bool ComposePreview(const Library &library, const PreviewOptions &options, Preview &preview,
                    std::string &error);

#endif  // TOOLS_SKINKIT_PREVIEW_H
