// Skin artwork generator: draws the four skin images and writes them as PNG
// files whose chunk layout, zlib parameters and row filters are fixed here.
#ifndef SKINART_SKINART_H
#define SKINART_SKINART_H

#include <cstdint>
#include <string>
#include <vector>

struct Rgb {
    uint8_t r, g, b;
};

inline bool operator==(Rgb a, Rgb b) { return a.r == b.r && a.g == b.g && a.b == b.b; }
inline bool operator!=(Rgb a, Rgb b) { return !(a == b); }

// What shows through once the host keys it out.
constexpr Rgb kKey{255, 0, 255};

struct ArtImage {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;  // row-major, top row first
};

ArtImage makeImage(int width, int height, Rgb fill);
inline Rgb& at(ArtImage& img, int x, int y) { return img.pixels[size_t(y) * img.width + x]; }
inline Rgb at(const ArtImage& img, int x, int y) { return img.pixels[size_t(y) * img.width + x]; }

// ---- artwork ----------------------------------------------------------------

struct NoteArt {
    ArtImage image;
    std::vector<uint8_t> pinMask;  // 1 where a pixel belongs to the drawing pin
};

NoteArt drawNote();
ArtImage drawIcons();
ArtImage drawGlyphs();
ArtImage drawButtons();

// ---- PNG encoding -----------------------------------------------------------

enum class BlockLayout {
    SingleDynamic,          // our own encoder: the whole stream in one dynamic block
    DynamicThenEmptyFixed,  // zlib, flushed with Z_BLOCK, then an empty final block
    SingleFixed,            // zlib with Z_FIXED
    ZlibDefault,            // whatever zlib picks (one block for small inputs)
};

struct PngPlan {
    int colorType;                        // 2 (RGB) or 6 (RGBA, alpha always 255)
    std::vector<std::string> chunkOrder;  // IHDR ... IEND
    uint32_t pixelsPerMetre;              // for pHYs, when listed
    std::vector<uint8_t> rowFilters;      // one filter type per row
    int windowBits;
    int level;
    BlockLayout blocks;
};

std::vector<uint8_t> encodePng(const ArtImage& img, const PngPlan& plan);
std::vector<uint8_t> encodeSimplePng(const ArtImage& img);  // for the review sheet
std::vector<uint8_t> buildSrgbIccProfile();

// What filter type 0 to 4 predicts from the bytes left (a), above (b) and
// above-left (c).
int filterPredictor(uint8_t type, int a, int b, int c);

// Filters one scanline; prev is null for the top row.
void filterRow(uint8_t type, const uint8_t* row, const uint8_t* prev, size_t length, int bpp,
               uint8_t* out);

// Raw DEFLATE of the whole input as a single dynamic-Huffman block.
std::vector<uint8_t> deflateOneDynamicBlock(const std::vector<uint8_t>& data, int windowBits);

// ---- checks -----------------------------------------------------------------

struct DecodedPng {
    bool ok = false;
    std::string problem;
    std::vector<std::string> chunkTypes;
    std::vector<uint32_t> chunkLengths;
    int width = 0, height = 0, colorType = 0;
    uint8_t zlibHeader[2] = {0, 0};
    std::vector<std::string> blocks;  // e.g. "dynamic", "fixed final"
    std::vector<uint8_t> rowFilters;
    size_t inflatedSize = 0;
    std::vector<Rgb> pixels;
    bool allAlphaOpaque = true;
};

DecodedPng decodePng(const std::vector<uint8_t>& file);

// Appends one line per failed rule to failures; returns a short summary line.
std::string checkNote(const ArtImage& note, const std::vector<uint8_t>& pinMask,
                      std::vector<std::string>& failures);
std::string checkIcons(const ArtImage& icons, std::vector<std::string>& failures);
std::string checkGlyphs(const ArtImage& glyphs, std::vector<std::string>& failures);
std::string checkButtons(const ArtImage& buttons, std::vector<std::string>& failures);
std::string checkFile(const std::string& name, const std::vector<uint8_t>& file, const ArtImage& img,
                      const PngPlan& plan, const std::vector<std::string>& expectedBlocks,
                      std::vector<std::string>& failures);

std::string checkOneBlockEncoder(std::vector<std::string>& failures);

// The four drawings (note, icons, glyphs, buttons) and the layout they are
// drawn for, held to the skin contract by skinkit's checks.
std::string checkContract(const ArtImage* const drawings[4], std::vector<std::string>& failures);

ArtImage makeContactSheet(const std::vector<const ArtImage*>& images);

#endif
