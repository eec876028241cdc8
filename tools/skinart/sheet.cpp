// Review sheet: each image at 4x, as stored (key colour visible) and keyed
// out over a desk-coloured background, plus 1x copies for judging real size.
#include "skinart.h"

#include <algorithm>

namespace {

// Builds the sheet in two stages that follow the same layout: the first adds up sizes to find the
// canvas, the second goes through the same steps again and draws. at() has no bounds check, so a
// change to a zoom, a gap or a copy in one stage needs the same change in the other, or pixels
// land outside the canvas.
const Rgb kBackground = {64, 70, 78};
const Rgb kDesk = {150, 160, 170};

// Integer division repeats each source pixel zoom times both ways: at zoom 4, columns 0 to 3 all
// read source column 0. The caller must leave room for the whole scaled image.
void blit(ArtImage& sheet, const ArtImage& img, int ox, int oy, int zoom, bool keyOut) {
    for (int y = 0; y < img.height * zoom; ++y)
        for (int x = 0; x < img.width * zoom; ++x) {
            Rgb p = at(img, x / zoom, y / zoom);
            if (keyOut && p == kKey) p = kDesk;
            at(sheet, ox + x, oy + y) = p;
        }
}

}  // namespace

ArtImage makeContactSheet(const std::vector<const ArtImage*>& images) {
    const int zoom = 4, gap = 12;
    // Left: the note at 4x keyed out; right: everything else stacked.
    const ArtImage& note = *images[0];
    int rightWidth = 0, rightHeight = gap;
    for (size_t i = 1; i < images.size(); ++i) {
        rightWidth = std::max(rightWidth, images[i]->width * zoom);
        // One 4x copy as stored, one keyed out and one 1x copy, each followed by a gap: an image
        // 12 high takes 2 * (48 + 12) + 12 + 12 = 144 rows.
        rightHeight += 2 * (images[i]->height * zoom + gap) + images[i]->height + gap;
    }
    rightWidth = std::max(rightWidth, note.width * 2 + gap);
    rightHeight += 2 * note.height + gap;
    // Bottom band: the small images at 8x, and the pin of the note at 8x.
    const int closeZoom = 8, pinLeft = 120, pinTop = 0, pinWidth = 40, pinHeight = 40;
    int bandWidth = gap, bandHeight = 0;
    for (size_t i = 1; i < images.size(); ++i) {
        // With a gap on both sides, this width is also the x where the pin's close-up starts.
        bandWidth = std::max(bandWidth, images[i]->width * closeZoom + 2 * gap);
        bandHeight += images[i]->height * closeZoom + gap;
    }
    bandHeight = std::max(bandHeight, pinHeight * closeZoom + gap);
    int width = std::max(gap + note.width * zoom + gap + rightWidth + gap,
                         bandWidth + pinWidth * closeZoom + gap);
    int top = std::max(gap + note.height * zoom + gap, rightHeight);
    int height = top + bandHeight + gap;
    ArtImage sheet = makeImage(width, height, kBackground);
    {
        int by = top;
        for (size_t i = 1; i < images.size(); ++i) {
            blit(sheet, *images[i], gap, by, closeZoom, true);
            by += images[i]->height * closeZoom + gap;
        }
        ArtImage pin = makeImage(pinWidth, pinHeight, kKey);
        for (int y = 0; y < pinHeight; ++y)
            for (int x = 0; x < pinWidth; ++x) at(pin, x, y) = at(note, pinLeft + x, pinTop + y);
        blit(sheet, pin, bandWidth, top, closeZoom, true);
    }
    blit(sheet, note, gap, gap, zoom, true);

    int x0 = gap + note.width * zoom + gap, y = gap;
    blit(sheet, note, x0, y, 1, false);
    blit(sheet, note, x0 + note.width + gap, y, 1, true);
    y += note.height + gap;
    for (size_t i = 1; i < images.size(); ++i) {
        const ArtImage& img = *images[i];
        blit(sheet, img, x0, y, zoom, false);
        y += img.height * zoom + gap;
        blit(sheet, img, x0, y, zoom, true);
        y += img.height * zoom + gap;
        blit(sheet, img, x0, y, 1, true);
        y += img.height + gap;
    }
    return sheet;
}
