// The drawings held to the skin contract by skinkit's own checks, the ones
// skintool check and pack run on a library: no second copy of the rules.
#include <map>

#include "skinart.h"
#include "tools/skinkit/check.h"
#include "tools/skinkit/contract.h"

namespace {

// The layout the note is drawn for: skin/brevane.rc's rectangles.
struct Placed {
    uint16_t id;
    RECT rect;
};
const Placed kLayout[] = {
    {kTextAreaId, {12, 49, 190, 170}},  {kPinAreaId, {123, -2, 156, 43}},   {25012, {8, 19, 23, 37}},
    {25013, {24, 19, 39, 37}},          {25014, {40, 19, 55, 37}},          {25015, {56, 19, 71, 37}},
    {25023, {72, 19, 87, 37}},          {25024, {88, 19, 103, 37}},         {25025, {104, 19, 119, 37}},
    {kButtonAreaId, {50, 184, 196, 198}}, {kGlyphAreaId, {158, 15, 184, 27}}, {kCellCountId, {kCellTotal, 0, 0, 0}},
};

Image asHostImage(const ArtImage& art, int bitCount) {
    Image image;
    image.width = art.width, image.height = art.height, image.bitCount = bitCount;
    image.rgba.reserve(art.pixels.size() * 4);
    for (Rgb p : art.pixels) image.rgba.insert(image.rgba.end(), {p.r, p.g, p.b, 255});
    return image;
}

}  // namespace

std::string checkContract(const ArtImage* const drawings[4], std::vector<std::string>& failures) {
    std::map<uint16_t, Image> images;
    for (size_t i = 0; i < kSkinImageCount; ++i)
        images[kSkinFolderImages[i].id] = asHostImage(*drawings[i], kSkinFolderImages[i].bitCount);
    std::map<uint16_t, RECT> rects;
    for (const Placed& p : kLayout) rects[p.id] = p.rect;
    CheckReport report = CheckSkinArtwork(images, rects);
    for (const Finding& f : report.violations) failures.push_back(std::string("contract: ") + FindingText(f));
    for (const std::string& note : report.notes) failures.push_back("contract: not checked: " + note);
    return "contract: " + std::to_string(report.violations.Total()) + " findings on the images and the layout";
}
