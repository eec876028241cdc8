// A magnified overview of the set with each picture's id under it, for
// looking at the artwork; never shipped.
#ifndef SMILEYGEN_CONTACT_SHEET_H
#define SMILEYGEN_CONTACT_SHEET_H

#include <string>
#include <vector>

#include "canvas.h"
#include "pictures.h"

namespace smileygen {

// Key colour shows as a grey checkerboard, so that a halo or a hole in an
// outline stands out the way it would once the host keys it away.
bool writeContactSheet(const std::string& path, const std::vector<Picture>& pictures,
                       const std::vector<Canvas>& canvases, int scale, int columns);

}  // namespace smileygen

#endif
