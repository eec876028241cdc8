// skinart: writes the four skin images into a directory and a review sheet.
//   skinart <skin-dir> [<sheet.png>]
// Exits non-zero when a self-check fails.
#include "skinart.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace {

// Draws the note, icons, glyphs and buttons, encodes each by its own plan, writes it and then
// judges the very bytes it wrote. The checks add to one shared failures list and a failed check
// does not stop the run, so one run can report several faults. An unwritable file or an exception
// ends it at once with 1, before any collected line is printed. The review sheet is made last, and
// only when a second argument names it.
bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

// Sub on the top row and None below it: 12 rows give a 1 and eleven zeros. rows must be at least
// 1, because the first entry is set unconditionally.
std::vector<uint8_t> filtersOnlyFirstSub(int rows) {
    std::vector<uint8_t> f(rows, 0);
    f[0] = 1;
    return f;
}

// image points at a drawing owned by main, which must outlive the table.
struct Output {
    const char* file;
    const ArtImage* image;
    PngPlan plan;
    std::vector<std::string> blocks;  // expected block structure
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: skinart <skin-dir> [<sheet.png>]\n");
        return 2;
    }
    std::string dir = argv[1];
    // An empty argument stays empty, so the files go to the current directory; adding a slash
    // would send them to the root.
    if (!dir.empty() && dir.back() != '/') dir += '/';

    NoteArt note = drawNote();
    ArtImage icons = drawIcons();
    ArtImage glyphs = drawGlyphs();
    ArtImage buttons = drawButtons();

    const uint8_t S = 1, U = 2, P = 4;  // Sub, Up, Paeth
    const std::vector<uint8_t> iconFilters = {S, P, P, U, U, P, P, P, P, P, P, U, P, P, P, S};

    // Each plan lists its fields in PngPlan's order. The block layout and the expected blocks
    // beside it describe the same stream and must change together.
    const Output outputs[] = {
        {"note.png", &note.image,
         {2, {"IHDR", "gAMA", "cHRM", "iCCP", "pHYs", "IDAT", "IEND"}, 4724, filtersOnlyFirstSub(200),
          15, 5, BlockLayout::SingleDynamic},
         {"dynamic final"}},
        {"icons.png", &icons,
         {6, {"IHDR", "pHYs", "cHRM", "IDAT", "IEND"}, 3779, iconFilters, 15, 9,
          BlockLayout::DynamicThenEmptyFixed},
         {"dynamic", "fixed final"}},
        {"glyphs.png", &glyphs,
         {2, {"IHDR", "gAMA", "cHRM", "iCCP", "IDAT", "IEND"}, 0, filtersOnlyFirstSub(12), 11, 5,
          BlockLayout::SingleFixed},
         {"fixed final"}},
        {"buttons.png", &buttons,
         {6, {"IHDR", "gAMA", "cHRM", "pHYs", "IDAT", "IEND"}, 4724, filtersOnlyFirstSub(12), 13, 5,
          BlockLayout::ZlibDefault},
         {"dynamic final"}},
    };

    std::vector<std::string> failures, summary;
    try {
        for (const Output& o : outputs) {
            std::vector<uint8_t> bytes = encodePng(*o.image, o.plan);
            if (!writeFile(dir + o.file, bytes)) {
                std::fprintf(stderr, "skinart: cannot write %s%s\n", dir.c_str(), o.file);
                return 1;
            }
            summary.push_back(checkFile(o.file, bytes, *o.image, o.plan, o.blocks, failures));
        }
        summary.push_back(checkNote(note.image, note.pinMask, failures));
        summary.push_back(checkIcons(icons, failures));
        summary.push_back(checkGlyphs(glyphs, failures));
        summary.push_back(checkButtons(buttons, failures));
        const ArtImage* const drawings[4] = {&note.image, &icons, &glyphs, &buttons};
        summary.push_back(checkContract(drawings, failures));
        summary.push_back(checkOneBlockEncoder(failures));
        if (argc > 2) {
            // The note must come first: makeContactSheet takes images[0] as the note and stacks
            // the rest.
            ArtImage sheet = makeContactSheet({&note.image, &icons, &glyphs, &buttons});
            if (!writeFile(argv[2], encodeSimplePng(sheet))) {
                std::fprintf(stderr, "skinart: cannot write %s\n", argv[2]);
                return 1;
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "skinart: %s\n", e.what());
        return 1;
    }
    for (const std::string& line : summary) std::printf("%s\n", line.c_str());
    for (const std::string& line : failures) std::printf("FAIL %s\n", line.c_str());
    std::printf("%s\n", failures.empty() ? "all checks passed" : "checks failed");
    return failures.empty() ? 0 : 1;
}
