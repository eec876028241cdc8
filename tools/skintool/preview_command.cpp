// skintool preview SKIN.dll|DIR -o OUT.png: the composed note written as a
// PNG file. A folder is drawn from its files as they are, and checked as
// pack checks it; its failures are printed and give status 1, but the
// preview is written all the same.
#include <cstdio>
#include <string>
#include <utility>

#include "tools/skinkit/compose_pack.h"
#include "tools/skinkit/contract.h"
#include "tools/skinkit/library.h"
#include "tools/skinkit/preview.h"
#include "tools/skintool/commands.h"
#include "tools/skintool/print_findings.h"
#include "tools/skintool/file_io.h"
#include "tools/skintool/library_file.h"
#include "tools/skintool/library_runner.h"
#include "tools/skintool/pack_files.h"
#include "tools/skintool/png_file.h"

namespace {

// The library's parts through its own exports; false when it has none.
bool LibraryParts(const std::string &input, Library &library, SkinParts &parts, Preview &preview) {
  std::string error;
  if (!OpenLibraryFile(input, library, error)) {
    fprintf(stderr, "skintool: %s\n", error.c_str());
    return false;
  }
  if (DetectKind(library) != LibraryKind::kSkin) {
    fprintf(stderr, "skintool: %s is not a skin library (%s); preview needs one\n", input.c_str(),
            DetectKind(library) == LibraryKind::kEmoticons ? "it holds emoticon bitmaps; try sheet"
                                                           : "no note image, no skin records");
    return false;
  }
  if (!LoadLibraryModule(library, SkintoolLibraryRunner(), error)) {
    fprintf(stderr, "skintool: %s\n", error.c_str());
    return false;
  }
  if (!LibraryHasSkinExports(library)) {
    fprintf(stderr, "skintool: %s does not export GetPNGSkin and GetRectangle\n", input.c_str());
    return false;
  }
  SkinPartsFromLibrary(library, parts, preview.warnings);
  if (!library.codeFailure.empty()) {
    fprintf(stderr, "skintool: %s: %s\n", input.c_str(), library.codeFailure.text.c_str());
    return false;
  }
  return true;
}

// The folder's note composed, and pack's verdict on it printed; `failed`
// when pack would refuse it. False when there is nothing to compose.
bool FolderNote(const std::string &input, const std::string &output, const PreviewOptions &options,
                Preview &preview, bool &failed, std::string &composeError, bool &composed) {
  FolderFiles folder;
  std::string error;
  if (!ReadFolder(input, folder, error)) {
    fprintf(stderr, "skintool: %s\n", error.c_str());
    return false;
  }
  if (FolderKind(folder) != LibraryKind::kSkin) {
    fprintf(stderr, "skintool: %s is not a skin folder (%s)\n", input.c_str(), SkinFolderFileList());
    return false;
  }
  ComposedPack shown;
  PackSetup setup;
  if (SetUpPack(LibraryKind::kSkin, "", output, setup, shown.pack.error))
    ComposeAndPackSkin(input, folder, options, setup.templateBytes, setup.templatePath, setup.runner, shown);
  else  // drawn all the same
    shown.composed = ComposeFolder(input, folder, options, shown.parts, shown.preview, shown.composeError);
  if (!setup.staged.empty()) remove(setup.staged.c_str());
  failed = !shown.packed;
  composed = shown.composed;
  composeError = shown.composeError;
  preview = std::move(shown.preview);
  PrintFindings(shown.pack.problems, "");
  if (!shown.pack.error.empty()) fprintf(stderr, "skintool: %s\n", shown.pack.error.c_str());
  return true;
}

}  // namespace

int RunPreview(int argc, char **argv) {
  RenderArguments arguments;
  if (!ParseRenderArguments(argc, argv, true, arguments)) return PrintUsage("preview");
  const std::string &input = arguments.input, &output = arguments.output;
  PreviewOptions options;
  options.scale = arguments.scale;
  options.overlay = arguments.overlay;

  Library library;  // kept loaded while its parts are drawn
  SkinParts parts;
  Preview preview;
  bool failed = false, composed = false;
  std::string error;
  if (KindOfPath(input) == PathKind::kDirectory) {
    if (!FolderNote(input, output, options, preview, failed, error, composed)) return 1;
  } else {
    if (!LibraryParts(input, library, parts, preview)) return 1;
    composed = ComposePreview(parts, options, preview, error);
  }
  for (const std::string &w : preview.warnings) fprintf(stderr, "skintool: warning: %s\n", w.c_str());
  if (!composed) {
    fprintf(stderr, "skintool: %s\n", error.c_str());
    return 1;
  }
  std::string reason;
  if (!WritePng(output, preview.canvas, &reason)) {
    fprintf(stderr, "skintool: cannot write %s: %s\n", output.c_str(), reason.c_str());
    return 1;
  }
  printf("%s: %d x %d, note image at (%d, %d)%s%s\n", output.c_str(), preview.canvas.width,
         preview.canvas.height, preview.originX * options.scale, preview.originY * options.scale,
         options.overlay ? ", layout outlined" : "", failed ? "; the folder fails pack's checks" : "");
  return failed ? 1 : 0;
}
