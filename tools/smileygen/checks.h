// Rules every picture must keep so that the host's keying shows it cleanly.
#ifndef SMILEYGEN_CHECKS_H
#define SMILEYGEN_CHECKS_H

#include <string>
#include <vector>

#include "canvas.h"
#include "pictures.h"

namespace smileygen {

// One message per broken rule; empty when the whole set is sound.
std::vector<std::string> checkSet(const std::vector<Picture>& pictures,
                                  const std::vector<Canvas>& canvases);

}  // namespace smileygen

#endif
