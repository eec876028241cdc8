// skintool preview SKIN -o OUT.png: the composed note written as a PNG file.
#include <cstdio>
#include <string>

#include "tools/skinkit/library.h"
#include "tools/skinkit/preview.h"
#include "tools/skintool/commands.h"
#include "tools/skintool/png_file.h"

int RunPreview(int argc, char **argv) {
  RenderArguments arguments;
  if (!ParseRenderArguments(argc, argv, true, arguments)) return PrintUsage("preview");
  const std::string &input = arguments.input, &output = arguments.output;
  PreviewOptions options;
  options.scale = arguments.scale;
  options.overlay = arguments.overlay;

  Library library;
  std::string error;
  if (!OpenLibraryFile(input, library, error)) {
    fprintf(stderr, "skintool: %s\n", error.c_str());
    return 1;
  }
  if (DetectKind(library) != LibraryKind::kSkin) {
    fprintf(stderr, "skintool: %s is not a skin library (%s); preview needs one\n", input.c_str(),
            DetectKind(library) == LibraryKind::kEmoticons ? "it holds emoticon bitmaps; try sheet"
                                                           : "no note image, no skin records");
    return 1;
  }
  if (!LoadLibraryModule(library, error)) {
    fprintf(stderr, "skintool: %s\n", error.c_str());
    return 1;
  }
  if (!LibraryHasSkinExports(library)) {
    fprintf(stderr, "skintool: %s does not export GetPNGSkin and GetRectangle\n", input.c_str());
    return 1;
  }
  Preview preview;
  bool composed = ComposePreview(library, options, preview, error);
  for (const std::string &w : preview.warnings) fprintf(stderr, "skintool: warning: %s\n", w.c_str());
  if (!composed) {
    fprintf(stderr, "skintool: %s\n", error.c_str());
    return 1;
  }
  if (!WritePng(output, preview.canvas)) {
    fprintf(stderr, "skintool: cannot write %s\n", output.c_str());
    return 1;
  }
  printf("%s: %d x %d, note image at (%d, %d)%s\n", output.c_str(), preview.canvas.width,
         preview.canvas.height, preview.originX * options.scale, preview.originY * options.scale,
         options.overlay ? ", layout outlined" : "");
  return 0;
}
