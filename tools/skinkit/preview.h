// The note as a host shows it, composed from the skin's own exports.
#ifndef TOOLS_SKINKIT_PREVIEW_H
#define TOOLS_SKINKIT_PREVIEW_H

#include <string>
#include <vector>

#include "tools/skinkit/compose.h"
#include "tools/skinkit/library.h"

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

// The library's module must be loaded (LoadLibraryModule). False with
// `error` set when there is no note image to draw on.
bool ComposePreview(const Library &library, const PreviewOptions &options, Preview &preview,
                    std::string &error);

#endif  // TOOLS_SKINKIT_PREVIEW_H
