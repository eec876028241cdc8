// The table of pictures: one drawing function per resource id.
#ifndef SMILEYGEN_PICTURES_H
#define SMILEYGEN_PICTURES_H

#include <vector>

#include "canvas.h"

namespace smileygen {

constexpr int kFirstId = 8001;
constexpr int kLastId = 8121;

struct Picture {
  int id;
  const char* subject;
  void (*draw)(Canvas&);
};

std::vector<Picture> facePictures();    // 8001-8096
std::vector<Picture> objectPictures();  // 8097-8121

}  // namespace smileygen

#endif
