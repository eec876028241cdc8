// skintool sheet EMOTICONS -o OUT.png: the sheet written as a PNG file.
#include <cstdio>
#include <string>

#include "tools/skinkit/library.h"
#include "tools/skinkit/sheet.h"
#include "tools/skintool/commands.h"
#include "tools/skintool/png_file.h"

// Each failing step prints its reason to standard error and returns 1 at once, so the output is
// not touched until the whole sheet has been composed.
int RunSheet(int argc, char **argv) {
  RenderArguments arguments;
  if (!ParseRenderArguments(argc, argv, false, arguments)) return PrintUsage("sheet");
  const std::string &input = arguments.input, &output = arguments.output;
  const int scale = arguments.scale;

  Library library;
  std::string error;
  if (!OpenLibraryFile(input, library, error)) {
    fprintf(stderr, "skintool: %s\n", error.c_str());
    return 1;
  }
  // Tested before composing, so that a skin library gets a pointer to preview instead of a sheet.
  if (DetectKind(library) != LibraryKind::kEmoticons) {
    fprintf(stderr, "skintool: %s is not an emoticon library (%s); sheet needs one\n", input.c_str(),
            DetectKind(library) == LibraryKind::kSkin ? "it is a skin; try preview" : "it holds no bitmaps");
    return 1;
  }
  Sheet sheet;
  bool composed = ComposeSheet(library, scale, sheet, error);
  // Printed before the result is tested, so what went wrong with single bitmaps comes ahead of the
  // final message.
  for (const std::string &w : sheet.warnings) fprintf(stderr, "skintool: warning: %s\n", w.c_str());
  if (!composed) {
    fprintf(stderr, "skintool: %s\n", error.c_str());
    return 1;
  }
  if (!WritePng(output, sheet.canvas)) {
    fprintf(stderr, "skintool: cannot write %s\n", output.c_str());
    return 1;
  }
  // The size is that of the scaled canvas, the same as in the PNG.
  printf("%s: %d x %d, %zu pictures\n", output.c_str(), sheet.canvas.width, sheet.canvas.height,
         sheet.ids.size());
  return 0;
}
