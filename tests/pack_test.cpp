// skintool pack and unpack: the repository's own skin packed from a folder
// gives the built library's resources; images in other PNG forms come out
// as the host's form with the same pixels; unpack and pack round trip; a
// bad folder names its problem and writes nothing. Natively the template is
// the Windows build's brevane.dll, so these skip until that build exists.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/pe_image.h"
#include "platform/pe_write.h"
#include "tests/support/png_builder.h"
#include "tests/support/png_filters.h"
#include "tests/support/skin_library.h"
#include "tests/support/temp_path.h"
#include "tools/skintool/commands.h"
#include "tools/skintool/file_io.h"
#include "tools/skintool/library_file.h"
#include "tools/skintool/pack_files.h"
#include "tools/skinkit/library.h"
#include "tools/skinkit/pack.h"
#include "tools/skinkit/pixels.h"
#include "tools/skinkit/skin_folder.h"

#ifndef _WIN32
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

std::string BuiltLibrary(const char *name) {
#ifdef _WIN32
  return BesideTestProgram(name);
#else
  return std::string(BREVANE_SOURCE_DIR "/build/windows/bin/") + name;
#endif
}

Bytes ReadAll(const std::string &path) {
  Bytes bytes;
  if (!ReadWholeFile(path, bytes)) bytes.clear();
  return bytes;
}

bool Exists(const std::string &path) {
  FILE *file = fopen(path.c_str(), "rb");
  if (file) fclose(file);
  return file != nullptr;
}

// Unique per test, so that test processes running at once keep apart.
std::string TempPath(const std::string &stem) {
  static int serial = 0;
  const testing::TestInfo *test = testing::UnitTest::GetInstance()->current_test_info();
  return TestTempPrefix() + "pack_" + test->name() + "_" + stem + "_" + std::to_string(serial++);
}

// The values of skin/brevane.rc, as a skin author writes them.
const char kArtworkIni[] =
    "; the repository's skin\n"
    "text area = 12, 49, 190, 170\n"
    "pin = 123, -2, 156, 43\n"
    "cell 1 = 8, 19, 23, 37\n"
    "cell 2 = 24, 19, 39, 37\n"
    "cell 3 = 40, 19, 55, 37\n"
    "cell 4 = 56, 19, 71, 37\n"
    "cell 5 = 72, 19, 87, 37\n"
    "cell 6 = 88, 19, 103, 37\n"
    "cell 7 = 104, 19, 119, 37\n"
    "button strip = 50, 184, 196, 198\n"
    "glyph area = 158, 15, 184, 27\n"
    "icon count = 7\n"
    "credit = Brevane note skin, by the Brevane team, 2026\n"
    "key colour = 255, 0, 255\n"
    "vertical toolbar = 0\n";

// The line of skin.ini that names `name`.
int LineOf(const std::string &ini, const std::string &name) {
  int line = 1;
  for (size_t at = 0; at < ini.size(); at = ini.find('\n', at) + 1, ++line)
    if (ini.compare(at, name.size() + 3, name + " = ") == 0) return line;
  return 0;
}

struct Folder {
  std::map<std::string, Bytes> files;  // by file name; skin.ini among them
};

// Writes the folder under a fresh name; returns its path.
std::string WriteFolder(const Folder &folder) {
  std::string dir = TempPath("folder");
  EXPECT_TRUE(MakeDirectory(dir));
  for (const auto &f : folder.files) EXPECT_TRUE(WriteWholeFile(dir + "/" + f.first, f.second));
  return dir;
}

// Removes the folder and the files in it.
void RemoveFolder(const std::string &dir) {
  std::vector<std::string> names;
  std::string reason;
  if (ListDirectory(dir, names, reason))
    for (const std::string &name : names) remove((dir + "/" + name).c_str());
  RemoveEmptyDirectory(dir);
}

std::vector<std::string> NamesIn(const std::string &dir) {
  std::vector<std::string> names;
  std::string reason;
  EXPECT_TRUE(ListDirectory(dir, names, reason)) << dir << ": " << reason;
  std::sort(names.begin(), names.end());
  return names;
}

Bytes Text(const std::string &text) { return Bytes(text.begin(), text.end()); }

// The resource set as the host can tell it apart.
struct ResourceRecord {
  std::string type, name;
  uint16_t language;
  uint32_t codePage;
  Bytes data;
  bool operator==(const ResourceRecord &o) const {
    return type == o.type && name == o.name && language == o.language && codePage == o.codePage && data == o.data;
  }
};

std::vector<ResourceRecord> ResourcesOf(const Bytes &image) {
  std::vector<ResourceRecord> records;
  for (const PeResource &r : ParsePeImage(image.data(), image.size()).resources)
    records.push_back({r.type.ToString(), r.name.ToString(), r.language, r.codePage,
                       Bytes(image.begin() + long(r.dataOffset), image.begin() + long(r.dataOffset + r.size))});
  return records;
}

std::string Joined(const std::vector<std::string> &lines) {
  std::string text;
  for (const std::string &l : lines) text += "\n  " + l;
  return text;
}

std::string Joined(const FindingList &findings) {
  std::string text;
  for (const Finding &f : findings) text += "\n  " + FindingText(f);
  return text;
}

// The images of a skin library as its GetPNGSkin gives them, by id.
std::map<uint16_t, Image> ImagesOf(const std::string &path) {
  std::map<uint16_t, Image> images;
  Library library;
  std::string error;
  EXPECT_TRUE(OpenLibraryFile(path, library, error) && LoadLibraryModule(library, error)) << error;
  for (const SkinFolderImage &f : kSkinFolderImages) {
    HBITMAP bitmap = LibraryGetPngSkin(library, f.id);
    EXPECT_TRUE(bitmap) << f.file;
    if (!bitmap || !ImageFromBitmap(bitmap, images[f.id], error)) ADD_FAILURE() << f.file << ": " << error;
    if (bitmap) DeleteObject(bitmap);
  }
  return images;
}

class PackTest : public testing::Test {
 protected:
  void SetUp() override {
    templatePath = BuiltLibrary("brevane.dll");
    templateBytes = ReadAll(templatePath);
    if (templateBytes.empty()) GTEST_SKIP() << "no Windows build of brevane.dll to pack into";
    // The committed artwork, as the built library holds it byte for byte.
    for (const PeResource &r : ParsePeImage(templateBytes.data(), templateBytes.size()).resources)
      for (const SkinFolderImage &f : kSkinFolderImages)
        if (r.type == kTypeRcdata && r.name == IdKey(f.id))
          artwork.files[f.file] = Bytes(templateBytes.begin() + long(r.dataOffset),
                                        templateBytes.begin() + long(r.dataOffset + r.size));
    artwork.files["skin.ini"] = Text(kArtworkIni);
  }

  bool Pack(const std::string &dir, const std::string &output, PackOutcome &outcome,
            const std::string &withTemplate = "") {
    PackRequest request{dir, output, withTemplate.empty() ? templatePath : withTemplate};
    LibraryKind kind;
    return PackFolderToFile(request, outcome, kind);
  }

  std::string templatePath;
  Bytes templateBytes;
  Folder artwork;
};

TEST_F(PackTest, TheArtworkAndItsValuesGiveTheBuiltLibrarysResources) {
  // As a Windows editor saves it: a byte order mark and CR LF line ends.
  std::string ini = "\xEF\xBB\xBF";
  for (char c : std::string(kArtworkIni)) ini += c == '\n' ? std::string("\r\n") : std::string(1, c);
  artwork.files["skin.ini"] = Text(ini);
  std::string dir = WriteFolder(artwork);
  std::string output = TempPath("skin") + ".dll";
  PackOutcome outcome;
  ASSERT_TRUE(Pack(dir, output, outcome)) << outcome.error << Joined(outcome.problems);
  EXPECT_TRUE(outcome.conversions.empty()) << Joined(outcome.conversions);
  Bytes packed = ReadAll(output);
  EXPECT_TRUE(ResourcesOf(packed) == ResourcesOf(templateBytes));

  // Code, exports, imports and relocations keep their bytes.
  PeImage before = ParsePeImage(templateBytes.data(), templateBytes.size());
  PeImage after = ParsePeImage(packed.data(), packed.size());
  ASSERT_EQ(before.sections.size(), after.sections.size());
  for (size_t i = 0; i < before.sections.size(); ++i) {
    const PeSection &a = before.sections[i], &b = after.sections[i];
    if (a.name == ".rsrc") continue;
    SCOPED_TRACE(a.name);
    EXPECT_EQ(a.rawSize, b.rawSize);
    EXPECT_EQ(0, memcmp(&templateBytes[a.rawOffset], &packed[b.rawOffset], a.rawSize));
  }
  EXPECT_EQ(after.exports.size(), before.exports.size());
  EXPECT_EQ(after.importedDlls, before.importedDlls);
  EXPECT_EQ(after.checksum, PeExpectedChecksum(packed));
  remove(output.c_str());
  RemoveFolder(dir);
}

// An image in another PNG form: the pixels as top-down RGBA, and the form.
Bytes EncodeAs(const Image &image, uint8_t colorType, uint8_t bitDepth, int interlace) {
  const uint32_t w = uint32_t(image.width), h = uint32_t(image.height);
  Bytes palette, rows;
  std::map<uint32_t, uint8_t> indexOf;
  uint32_t channels = colorType == 2 ? 3 : colorType == 4 ? 2 : colorType == 6 ? 4 : 1;
  uint32_t bits = channels * bitDepth;
  size_t stride = pngtest::PackedRowBytes(w, bits);
  rows.assign(stride * h, 0);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      const uint8_t *p = image.At(int(x), int(y));
      uint64_t value = 0;
      auto sample = [&](uint8_t v) { value = value << bitDepth | (bitDepth == 16 ? v * 257u : v); };
      if (colorType == 3) {
        uint32_t rgb = uint32_t(p[0]) << 16 | p[1] << 8 | p[2];
        if (!indexOf.count(rgb)) {
          indexOf[rgb] = uint8_t(indexOf.size());
          palette.insert(palette.end(), {p[0], p[1], p[2]});
        }
        value = indexOf[rgb];
      } else if (colorType == 4) {
        sample(p[1]);  // green stands for grey
        sample(p[3]);
      } else {
        for (uint32_t c = 0; c < channels; ++c) sample(p[c]);
      }
      pngtest::SetPackedPixel(&rows[stride * y], x, bits, value);
    }
  Bytes raw = pngtest::FilterImage(rows, w, h, bits, interlace, [](size_t n) { return int(n % 5); });
  return MakePng(w, h, bitDepth, colorType, uint8_t(interlace), raw, palette);
}

// What a grey + alpha encoding of `image` decodes to.
Image AsGrey(Image image) {
  for (size_t i = 0; i < image.rgba.size(); i += 4) image.rgba[i] = image.rgba[i + 2] = image.rgba[i + 1];
  return image;
}

TEST_F(PackTest, ImagesInOtherPngFormsBecomeTheHostsFormWithTheirPixels) {
  std::map<uint16_t, Image> original = ImagesOf(templatePath);
  ASSERT_EQ(original.size(), 4u);
  Folder folder = artwork;
  folder.files["note.png"] = EncodeAs(original[25000], 2, 8, 1);      // Adam7
  folder.files["glyphs.png"] = EncodeAs(original[25002], 3, 2, 0);    // four colours, 2-bit palette
  folder.files["icons.png"] = EncodeAs(original[25001], 4, 8, 1);     // grey + alpha, Adam7
  folder.files["buttons.png"] = EncodeAs(original[25017], 6, 16, 0);  // 16-bit
  // A layout of the folder's own, still on the paper.
  std::string ini = kArtworkIni;
  ini.replace(ini.find("text area = 12, 49, 190, 170"), 28, "text area = 14, 50, 188, 168");
  folder.files["skin.ini"] = Text(ini);
  std::string dir = WriteFolder(folder);
  std::string output = TempPath("converted") + ".dll";
  PackOutcome outcome;
  ASSERT_TRUE(Pack(dir, output, outcome)) << outcome.error << Joined(outcome.problems);
  EXPECT_EQ(outcome.conversions,
            (std::vector<std::string>{"note.png: converted from RGB, 8-bit, Adam7 to 8-bit RGB",
                                      "icons.png: converted from grey+alpha, 8-bit, Adam7 to 8-bit RGB+alpha",
                                      "glyphs.png: converted from palette, 2-bit to 8-bit RGB",
                                      "buttons.png: converted from RGB+alpha, 16-bit to 8-bit RGB+alpha"}));

  // Loaded as the host loads it (LoadLibrary on Windows).
  std::map<uint16_t, Image> packed = ImagesOf(output);
  const std::map<uint16_t, Image> expected = {
      {25000, original[25000]}, {25001, AsGrey(original[25001])}, {25002, original[25002]}, {25017, original[25017]}};
  for (const auto &e : expected) {
    SCOPED_TRACE(e.first);
    EXPECT_EQ(packed[e.first].bitCount, e.second.bitCount);
    EXPECT_TRUE(packed[e.first].rgba == e.second.rgba);
  }
  SkinIni given;
  FindingList problems;
  ParseSkinIni(ini, given, problems);
  EXPECT_TRUE(problems.empty()) << Joined(problems);
  {
    Library library;
    std::string error;
    ASSERT_TRUE(OpenLibraryFile(output, library, error) && LoadLibraryModule(library, error)) << error;
    for (size_t i = 0; i < kSkinFolderValueCount; ++i) {
      const SkinFolderValue &value = kSkinFolderValues[i];
      if (value.type != &kTypeDim) continue;
      RECT rect;
      ASSERT_TRUE(LibraryGetRectangle(library, value.id, rect)) << value.name;
      const int32_t *n = given.entries[i].numbers;
      RECT want = {n[0], n[1], n[2], n[3]};
      if (value.kind == SkinValueKind::kCount) want = {n[0], 0, 0, 0};
      EXPECT_EQ(memcmp(&rect, &want, sizeof rect), 0) << value.name;
    }
  }  // unloaded, so that Windows lets the file go
  remove(output.c_str());
  RemoveFolder(dir);
}

TEST_F(PackTest, UnpackThenPackGivesTheSameResources) {
  std::string dir = TempPath("unpacked");
  UnpackOutcome unpacked;
  ASSERT_TRUE(UnpackToFolder({templatePath, dir}, unpacked)) << Joined(unpacked.problems);
  std::string output = TempPath("again") + ".dll";
  PackOutcome outcome;
  ASSERT_TRUE(Pack(dir, output, outcome)) << outcome.error << Joined(outcome.problems);
  EXPECT_TRUE(ResourcesOf(ReadAll(output)) == ResourcesOf(templateBytes));
  remove(output.c_str());
  RemoveFolder(dir);

  // A library that is no skin gives no folder.

}

// The seam as skintool.exe fills it: on Windows the checks need a file for
// LoadLibraryEx; natively they run on the bytes in memory.
struct TestStage {
  std::vector<std::string> files;
  ~TestStage() {
    for (const std::string &f : files) remove(f.c_str());
  }
  static bool Stage(void *context, const std::vector<uint8_t> &bytes, std::string &path, std::string &error) {
    path = TempPath("staged") + ".dll";
    static_cast<TestStage *>(context)->files.push_back(path);
    return WriteWholeFile(path, bytes, &error);
  }
  PackRunner Runner() {
    PackRunner runner;
#ifdef _WIN32
    runner.stage = Stage;
    runner.context = this;
#endif
    return runner;
  }
};

TEST_F(PackTest, PackSkinOnBytesGivesTheSameLibraryEachTimeAndPackWritesJustThat) {
  FolderFiles folder;
  folder.files = artwork.files;
  TestStage stage;
  PackOutcome first, second;
  ASSERT_TRUE(PackSkin(folder, templateBytes, "brevane.dll", stage.Runner(), first))
      << first.error << Joined(first.problems);
  ASSERT_TRUE(PackSkin(folder, templateBytes, "brevane.dll", stage.Runner(), second));
  EXPECT_TRUE(first.bytes == second.bytes);
  std::string dir = WriteFolder(artwork), output = TempPath("written") + ".dll";
  PackOutcome outcome;
  ASSERT_TRUE(Pack(dir, output, outcome)) << outcome.error;
  EXPECT_TRUE(ReadAll(output) == first.bytes);

  // Unpacked on bytes, the same files again.
  UnpackOutcome unpacked;
  ASSERT_TRUE(UnpackLibrary("skin.dll", first.bytes, unpacked)) << Joined(unpacked.problems);
  EXPECT_EQ(unpacked.kind, LibraryKind::kSkin);
  for (const SkinFolderImage &image : kSkinFolderImages)
    EXPECT_TRUE(unpacked.folder.files[image.file] == artwork.files[image.file]) << image.file;

  // Nothing to build from: no resource section is made at all.
  PackOutcome empty;
  EXPECT_FALSE(PackSkin(FolderFiles(), templateBytes, "brevane.dll", stage.Runner(), empty));
  EXPECT_EQ(empty.error, "nothing to pack: no file of the folder could be used");
  EXPECT_TRUE(empty.bytes.empty());
  remove(output.c_str());
  RemoveFolder(dir);
}

struct BadFolder {
  const char *name;
  std::function<void(Folder &, std::string &ini)> change;
  std::function<std::string(const std::string &ini)> expected;  // a fragment of one problem line
  const char *templateName;  // another built library as template, or null
};

std::string Line(const std::string &ini, const char *name) { return "skin.ini:" + std::to_string(LineOf(ini, name)); }

TEST_F(PackTest, ABadFolderNamesItsProblemAndWritesNothing) {
  std::map<uint16_t, Image> original = ImagesOf(templatePath);
  ASSERT_EQ(original.size(), 4u);
  Image nearKey = original[25017];
  uint8_t *p = &nearKey.rgba[(size_t(5) * size_t(nearKey.width) + 5) * 4];
  p[0] = 250, p[1] = 10, p[2] = 250;
  Image wide = original[25002];
  wide.width = 27;
  wide.rgba.clear();
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 27; ++x) {
      const uint8_t *q = original[25002].At(x < 26 ? x : 25, y);
      wide.rgba.insert(wide.rgba.end(), q, q + 4);
    }
  Image translucent = original[25001];
  translucent.rgba[(size_t(2) * size_t(translucent.width) + 3) * 4 + 3] = 128;
  const Bytes note = artwork.files["note.png"];
  auto afterHeader = [&](const char *type, const Bytes &data) {
    PngBuilder chunk;
    chunk.Chunk(type, data);
    Bytes png(note.begin(), note.begin() + 33);  // signature and IHDR
    png.insert(png.end(), chunk.bytes.begin(), chunk.bytes.end());
    png.insert(png.end(), note.begin() + 33, note.end());
    return png;
  };
  Bytes badCrc = note;
  badCrc[32] ^= 1;  // the IHDR's CRC, which the DLL's decoder never reads
  // Paper to the bottom edge but for the corners: the strip finds no torn
  // edge where it lies.
  Image untorn = original[25000];
  const std::vector<uint8_t> paperPixel(untorn.At(100, 100), untorn.At(100, 100) + 4);
  for (int y = 170; y < untorn.height; ++y)
    for (int x = 0; x < untorn.width; ++x)
      if (y != untorn.height - 1 || (x != 0 && x != untorn.width - 1))
        memcpy(&untorn.rgba[(size_t(y) * size_t(untorn.width) + size_t(x)) * 4], paperPixel.data(), 4);
  const Bytes glyphRows(12 * 27, 0);
  const BadFolder cases[] = {
      {"grey + alpha icons with alpha below 255",
       [&](Folder &f, std::string &) { f.files["icons.png"] = EncodeAs(translucent, 4, 8, 0); },
       [](const std::string &) { return "icons.png: pixel (3, 2): got alpha 128, expected 255"; }, nullptr},
      {"tRNS in a note passed through as it is",
       [&](Folder &f, std::string &) { f.files["note.png"] = afterHeader("tRNS", Bytes(6, 0)); },
       [](const std::string &) { return "note.png: has a tRNS chunk"; }, nullptr},
      {"a wrong CRC in a file passed through", [&](Folder &f, std::string &) { f.files["note.png"] = badCrc; },
       [](const std::string &) { return "note.png: the IHDR chunk at byte 8 has a wrong CRC"; }, nullptr},
      {"a second IHDR",
       [&](Folder &f, std::string &) {
         f.files["note.png"] = afterHeader("IHDR", Bytes(note.begin() + 16, note.begin() + 29));
       },
       [](const std::string &) { return "note.png: got 2 IHDR chunks, the first chunk IHDR; expected one IHDR, first"; },
       nullptr},
      {"a palette image without PLTE",
       [&](Folder &f, std::string &) { f.files["glyphs.png"] = MakePng(26, 12, 8, 3, 0, glyphRows); },
       [](const std::string &) { return "glyphs.png: a palette image without a PLTE chunk"; }, nullptr},
      {"RGB at 4 bits, which the decoder refuses at attach",
       [&](Folder &f, std::string &) { f.files["glyphs.png"] = MakePng(26, 12, 4, 2, 0, glyphRows); },
       [](const std::string &) { return "glyphs.png: our decoder does not read it: PNG_ERR_UNSUPPORTED"; }, nullptr},
      {"a note declaring 12000 x 12000, refused before decoding",
       [](Folder &f, std::string &) {
         f.files["note.png"] =
             PngBuilder().Signature().Ihdr(12000, 12000, 8, 2).Idat(ZlibStored(Bytes(64, 0))).Iend().bytes;
       },
       [](const std::string &) { return "note.png: got 12000 x 12000 pixels, expected 200 x 200"; }, nullptr},
      {"a skin.ini over 1 MB", [](Folder &, std::string &ini) { ini += std::string(1 << 20, ' '); },
       [](const std::string &) { return "skin.ini: cannot read the file: larger than 1048576 bytes"; }, nullptr},
      {"a missing image", [](Folder &f, std::string &) { f.files.erase("icons.png"); },
       [](const std::string &) { return "icons.png: cannot read the file"; }, nullptr},
      {"the wrong size", [&](Folder &f, std::string &) { f.files["glyphs.png"] = EncodeAs(wide, 2, 8, 0); },
       [](const std::string &) { return "glyphs.png: got 27 x 12 pixels, expected 26 x 12"; },
       nullptr},
      {"a near-key colour", [&](Folder &f, std::string &) { f.files["buttons.png"] = EncodeAs(nearKey, 6, 8, 0); },
       [](const std::string &) { return "buttons.png: RCDATA 25017 (button strip): near the key colour at (5, 5): got FA0AFA"; },
       nullptr},
      {"a cell off the paper",
       [](Folder &, std::string &ini) { ini.replace(ini.find("cell 1 = 8, 19"), 14, "cell 1 = 0, 0"); },
       [](const std::string &ini) { return Line(ini, "cell 1") + ": DORV_DIM 25012 (0, 0, 23, 37): got 0, 0, 23, 37, expected 8, 19, 23, 37"; },
       nullptr},
      {"an unknown line", [](Folder &, std::string &ini) { ini += "colour = 1\n"; },
       [](const std::string &) { return "skin.ini:17: unknown name 'colour'"; }, nullptr},
      {"a malformed line", [](Folder &, std::string &ini) { ini.replace(ini.find("pin = "), 6, "pin "); },
       [](const std::string &) { return "skin.ini:3: not a 'name = value' line"; }, nullptr},
      {"a value given twice", [](Folder &, std::string &ini) { ini += "pin = 1, 2, 3, 4\n"; },
       [](const std::string &) { return "skin.ini:17: 'pin' given again (first on line 3)"; }, nullptr},
      {"a rectangle of three numbers",
       [](Folder &, std::string &ini) { ini.replace(ini.find("12, 49, 190, 170"), 16, "12, 49, 190"); },
       [](const std::string &) {
         return "skin.ini:2: 'text area': four whole numbers (left, top, right, bottom) expected";
       },
       nullptr},
      {"a number beyond 32 bits",
       [](Folder &, std::string &ini) { ini.replace(ini.find("12, 49, 190, 170"), 16, "12, 49, 4294967296, 170"); },
       [](const std::string &) {
         return "skin.ini:2: 'text area': 4294967296 is out of range (-2147483648 to 2147483647)";
       },
       nullptr},
      {"a colour channel beyond 255",
       [](Folder &, std::string &ini) { ini.replace(ini.find("255, 0, 255"), 11, "256, 0, 255"); },
       [](const std::string &) { return "skin.ini:15: 'key colour': 256 is out of range (0 to 255)"; }, nullptr},
      {"a credit line too long",
       [](Folder &, std::string &ini) {
         size_t at = ini.find("credit = ") + 9;
         ini.replace(at, ini.find('\n', at) - at, std::string(128, 'x'));
       },
       [](const std::string &) { return "skin.ini:14: 'credit': got 128 characters, expected at most 127"; }, nullptr},
      {"a button strip with no torn edge under it, told where one is",
       [&](Folder &f, std::string &) { f.files["note.png"] = EncodeAs(untorn, 2, 8, 0); },
       [](const std::string &ini) {
         return Line(ini, "button strip") + ": DORV_DIM 25018 (50, 184, 196, 198): no key colour inside; expected "
                "it partly over the torn edge (54, 186, 200, 200 would)";
       },
       nullptr},
      {"a key colour the host does not key",
       [](Folder &, std::string &ini) { ini.replace(ini.find("255, 0, 255"), 11, "255, 1, 255"); },
       [](const std::string &ini) { return Line(ini, "key colour") + ": SKN_MASK 25016: got 0x00FF01FF"; }, nullptr},
      {"a template that is no skin library", [](Folder &, std::string &) {},
       [](const std::string &) { return "smileys.dll: missing export GetPNGSkin @2"; }, "smileys.dll"},
  };
  for (const BadFolder &c : cases) {
    SCOPED_TRACE(c.name);
    Folder folder = artwork;
    std::string ini = kArtworkIni;
    c.change(folder, ini);
    folder.files["skin.ini"] = Text(ini);
    std::string dir = WriteFolder(folder);
    // One output there already, which must stay as it was, and one not.
    std::string existing = TempPath("existing") + ".dll", fresh = TempPath("fresh") + ".dll";
    ASSERT_TRUE(WriteWholeFile(existing, Text("an older skin")));
    std::string withTemplate = c.templateName ? BuiltLibrary(c.templateName) : "";
    for (const std::string &output : {existing, fresh}) {
      PackOutcome outcome;
      EXPECT_FALSE(Pack(dir, output, outcome, withTemplate));
      std::string want = c.expected(ini);
      bool found = false;
      for (const Finding &f : outcome.problems) found = found || FindingText(f).find(want) != std::string::npos;
      EXPECT_TRUE(found) << "no problem says \"" << want << "\"; got:" << Joined(outcome.problems) << "\n"
                         << outcome.error;
    }
    EXPECT_EQ(ReadAll(existing), Text("an older skin"));
    EXPECT_FALSE(Exists(fresh));
    remove(existing.c_str());
    RemoveFolder(dir);
  }
}

TEST_F(PackTest, ATemplateThatIsNoLibraryStopsPackBeforeAnyOutput) {
  std::string dir = WriteFolder(artwork);
  std::string notPe = TempPath("text") + ".dll", output = TempPath("out") + ".dll";
  ASSERT_TRUE(WriteWholeFile(notPe, Text("not a library")));
  PackOutcome outcome;
  EXPECT_FALSE(Pack(dir, output, outcome, notPe));
  EXPECT_NE(outcome.error.find("not a skin template: not a PE image"), std::string::npos) << outcome.error;
  EXPECT_FALSE(Exists(output));
  remove(notPe.c_str());
  RemoveFolder(dir);
}

int RunCommand(int (*command)(int, char **), std::vector<std::string> args) {
  std::vector<char *> argv;
  for (std::string &a : args) argv.push_back(&a[0]);
  return command(int(argv.size()), argv.data());
}

// Checks that wait on a failed record are named as not run, in the outcome
// and, after the problems, in what the command prints.
TEST_F(PackTest, PackSaysWhichChecksItCouldNotRun) {
  std::string ini = kArtworkIni;
  ini.replace(ini.find("255, 0, 255"), 11, "255, 1, 255");
  artwork.files["skin.ini"] = Text(ini);
  std::string dir = WriteFolder(artwork), output = TempPath("noted") + ".dll";
  PackOutcome outcome;
  EXPECT_FALSE(Pack(dir, output, outcome));
  const std::string note = "the images' key colour and the layout against the paper not checked until SKN_MASK";
  EXPECT_NE(Joined(outcome.notes).find(note), std::string::npos) << Joined(outcome.notes);

  testing::internal::CaptureStdout();
  int status = RunCommand(RunPack, {dir, "-o", output, "--template", templatePath});
  std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(status, 1);
  size_t problem = printed.find("SKN_MASK 25016: got"), noted = printed.find("\nnote: " + note);
  EXPECT_NE(problem, std::string::npos) << printed;
  EXPECT_NE(noted, std::string::npos) << printed;
  EXPECT_LT(problem, noted) << printed;
  EXPECT_FALSE(Exists(output));
  RemoveFolder(dir);
}

TEST_F(PackTest, TheCommandsAnswerWithTheirExitStatus) {
  std::string dir = WriteFolder(artwork), output = TempPath("out") + ".dll";
  std::string missing = TempPath("missing") + ".dll";
  const struct {
    int (*command)(int, char **);
    std::vector<std::string> args;
    int status;
  } cases[] = {
      {RunPack, {dir}, 2},                                   // no -o
      {RunPack, {dir, "-o", output, "--level", "9"}, 2},
      {RunUnpack, {templatePath}, 2},
      {RunUnpack, {missing, dir + "_out"}, 1},
      {RunPack, {dir, "-o", output, "--template", missing}, 1},
      {RunPack, {dir, "-o", output, "--template", templatePath}, 0},
  };
  for (const auto &c : cases) {
    std::string line;
    for (const std::string &a : c.args) line += " " + a;
    EXPECT_EQ(RunCommand(c.command, c.args), c.status) << line;
  }
  EXPECT_TRUE(Exists(output));
  remove(output.c_str());
  RemoveFolder(dir);
}

void MakeReadOnly(const std::string &path, bool readOnly) {
#ifdef _WIN32
  SetFileAttributesA(path.c_str(), readOnly ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL);
#else
  chmod(path.c_str(), readOnly ? 0444 : 0644);
#endif
}

struct OutputCase {
  const char *name;
  // Given the folder and a fresh folder for the output, prepares the files
  // and may change the request.
  std::function<void(PackRequest &request, const std::string &outDir)> setUp;
  const char *error;  // a fragment of the error; null when pack must succeed
  // What lies beside the output afterwards, no temporary file among it;
  // "skin.dll" holds `before` unless pack succeeded.
  std::vector<std::string> left;
};

TEST_F(PackTest, PackLeavesEveryOtherFileAsItWasAndWritesAllOrNothing) {
  const Bytes before = Text("an older skin");
  const OutputCase cases[] = {
      {"a fresh output", [](PackRequest &, const std::string &) {}, nullptr, {"skin.dll"}},
      {"the output is one of the images",
       [](PackRequest &r, const std::string &) { r.output = r.folder + "/note.png"; }, "an input of pack", {}},
      {"the output is the template, under another name",
       [&](PackRequest &r, const std::string &) {
         size_t slash = templatePath.find_last_of("/\\");
         r.output = templatePath.substr(0, slash) + "/./" + templatePath.substr(slash + 1);
       },
       "an input of pack",
       {}},
      {"a read-only output",
       [&](PackRequest &r, const std::string &) {
         ASSERT_TRUE(WriteWholeFile(r.output, before));
         MakeReadOnly(r.output, true);
       },
       "is read-only", {"skin.dll"}},
      {"a full disk",
       [&](PackRequest &r, const std::string &) {
         ASSERT_TRUE(WriteWholeFile(r.output, before));
         FailFileWriteAt(1);
       },
       "skin.dll: No space left on device", {"skin.dll"}},
      {"a user's own skin.dll.partial and .skin.dll.tmp stay as they are",
       [&](PackRequest &, const std::string &outDir) {
         ASSERT_TRUE(WriteWholeFile(outDir + "/skin.dll.partial", before));
         ASSERT_TRUE(WriteWholeFile(outDir + "/.skin.dll.tmp", before));
       },
       nullptr, {".skin.dll.tmp", "skin.dll", "skin.dll.partial"}},
      {"a missing folder", [](PackRequest &r, const std::string &) { r.folder += "/nothing"; },
       "nothing: cannot read the folder", {}},
#ifndef _WIN32
      {"a symbolic link as output",
       [&](PackRequest &r, const std::string &outDir) {
         ASSERT_TRUE(WriteWholeFile(outDir + "/target.dll", before));
         ASSERT_EQ(symlink("target.dll", r.output.c_str()), 0);
       },
       "is a symbolic link", {"skin.dll", "target.dll"}},
#endif
  };
  std::string dir = WriteFolder(artwork);
  for (const OutputCase &c : cases) {
    SCOPED_TRACE(c.name);
    std::string outDir = TempPath("out");
    ASSERT_TRUE(MakeDirectory(outDir));
    PackRequest request{dir, outDir + "/skin.dll", templatePath};
    c.setUp(request, outDir);
    PackOutcome outcome;
    LibraryKind kind;
    bool written = PackFolderToFile(request, outcome, kind);
    FailFileWriteAt(0);
    EXPECT_EQ(written, c.error == nullptr) << outcome.error << Joined(outcome.problems);
    if (c.error) {
      EXPECT_NE(outcome.error.find(c.error), std::string::npos) << outcome.error;
      EXPECT_EQ(outcome.error.find(".tmp"), std::string::npos) << "names the temporary file";
    }
    EXPECT_EQ(NamesIn(outDir), c.left);
    Bytes output = ReadAll(outDir + "/skin.dll");
    if (written) {
      EXPECT_EQ(ParsePeImage(output.data(), output.size()).resources.size(), 19u);
    } else if (!c.left.empty()) {
      EXPECT_EQ(output, before);
    }
    for (const char *other : {"/skin.dll.partial", "/.skin.dll.tmp", "/target.dll"}) {
      if (Exists(outDir + other)) {
        EXPECT_EQ(ReadAll(outDir + other), before) << other;
      }
    }
    EXPECT_EQ(ReadAll(dir + "/note.png"), artwork.files["note.png"]);
    MakeReadOnly(outDir + "/skin.dll", false);
    RemoveFolder(outDir);
  }
  EXPECT_EQ(ReadAll(templatePath), templateBytes);
  RemoveFolder(dir);
}

TEST_F(PackTest, AnInputThatCannotBeReadIsReportedWithTheSystemsReason) {
  Folder folder = artwork;
  folder.files.erase("note.png");
  std::string dir = WriteFolder(folder), output = TempPath("unread") + ".dll";
  ASSERT_TRUE(MakeDirectory(dir + "/note.png"));  // there, but no file to read
  PackOutcome outcome;
  EXPECT_FALSE(Pack(dir, output, outcome));
  std::string all = Joined(outcome.problems);
  size_t at = all.find("note.png: cannot read the file: ");
  ASSERT_NE(at, std::string::npos) << all;
  std::string reason = all.substr(at + 32, all.find('\n', at) - at - 32);
  EXPECT_FALSE(reason.empty() || reason == "not in the folder") << reason;
  EXPECT_FALSE(Exists(output));
  RemoveEmptyDirectory(dir + "/note.png");
  RemoveFolder(dir);
}

#ifndef _WIN32
// A FIFO would hold the read until something wrote to it.
TEST_F(PackTest, AnInputThatIsNoRegularFileIsRefusedWithoutWaiting) {
  Folder folder = artwork;
  folder.files.erase("note.png");
  std::string dir = WriteFolder(folder), output = TempPath("fifo") + ".dll";
  ASSERT_EQ(mkfifo((dir + "/note.png").c_str(), 0600), 0);
  PackOutcome outcome;
  EXPECT_FALSE(Pack(dir, output, outcome));
  EXPECT_NE(Joined(outcome.problems).find("note.png: cannot read the file: not a regular file"), std::string::npos)
      << Joined(outcome.problems);
  EXPECT_FALSE(Exists(output));
  remove((dir + "/note.png").c_str());
  RemoveFolder(dir);
}

TEST_F(PackTest, AReplacedOutputKeepsItsPermissions) {
  std::string dir = WriteFolder(artwork), output = TempPath("kept") + ".dll";
  ASSERT_TRUE(WriteWholeFile(output, Text("an older skin")));
  ASSERT_EQ(chmod(output.c_str(), 0640), 0);
  PackOutcome outcome;
  ASSERT_TRUE(Pack(dir, output, outcome)) << outcome.error;
  struct stat info;
  ASSERT_EQ(stat(output.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  remove(output.c_str());
  RemoveFolder(dir);
}
#endif

struct UnpackCase {
  const char *name;
  std::function<void(const std::string &target)> setUp;  // the target's parent exists, the target not
  bool force;
  const char *problem;  // a fragment; null when unpack must succeed
  std::vector<std::string> left;  // in the target afterwards
};

TEST_F(PackTest, UnpackWritesAllOrNothingAndOnlyWhereItIsTold) {
  const std::vector<std::string> skinFiles = {"buttons.png", "glyphs.png", "icons.png", "note.png", "skin.ini"};
  std::vector<std::string> withMine = skinFiles;
  withMine.insert(withMine.begin() + 3, "mine.txt");
  const Bytes mine = Text("the author's notes");
  auto holdingMine = [&](const std::string &target) {
    ASSERT_TRUE(MakeDirectory(target));
    ASSERT_TRUE(WriteWholeFile(target + "/mine.txt", mine));
    ASSERT_TRUE(WriteWholeFile(target + "/skin.ini", mine));
  };
  const UnpackCase cases[] = {
      {"a new folder", [](const std::string &) {}, false, nullptr, skinFiles},
      {"an empty folder", [](const std::string &t) { ASSERT_TRUE(MakeDirectory(t)); }, false, nullptr, skinFiles},
      {"a folder with files", holdingMine, false, "is not empty", {"mine.txt", "skin.ini"}},
      {"a folder with files, --force", holdingMine, true, nullptr, withMine},
      // The author's mine.txt moved into the new folder; the old folder
      // moved aside; the new one into its place.
      {"--force, the first move fails",
       [&](const std::string &t) {
         holdingMine(t);
         FailFileMoveAt(1);
       }, true, "cannot write into",
       {"mine.txt", "skin.ini"}},
      {"--force, the old folder cannot move aside",
       [&](const std::string &t) {
         holdingMine(t);
         FailFileMoveAt(2);
       }, true, "cannot write into",
       {"mine.txt", "skin.ini"}},
      {"--force, the new folder cannot take its place",
       [&](const std::string &t) {
         holdingMine(t);
         FailFileMoveAt(3);
       }, true, "cannot write into",
       {"mine.txt", "skin.ini"}},
      {"a full disk at the third file", [](const std::string &) { FailFileWriteAt(3); }, false,
       "No space left on device", {}},
  };
  for (const UnpackCase &c : cases) {
    SCOPED_TRACE(c.name);
    std::string parent = TempPath("parent"), target = parent + "/skin";
    ASSERT_TRUE(MakeDirectory(parent));
    c.setUp(target);
    UnpackRequest request{templatePath, target, c.force};
    UnpackOutcome outcome;
    bool written = UnpackToFolder(request, outcome);
    FailFileWriteAt(0);
    FailFileMoveAt(0);
    EXPECT_EQ(written, c.problem == nullptr) << Joined(outcome.problems);
    if (c.problem) {
      EXPECT_NE(Joined(outcome.problems).find(c.problem), std::string::npos) << Joined(outcome.problems);
    }
    bool targetThere = !c.left.empty();
    EXPECT_EQ(NamesIn(parent), targetThere ? std::vector<std::string>{"skin"} : std::vector<std::string>{});
    if (targetThere) {
      EXPECT_EQ(NamesIn(target), c.left);
    }
    if (Exists(target + "/mine.txt")) {
      EXPECT_EQ(ReadAll(target + "/mine.txt"), mine);
    }
    if (written) {
      EXPECT_EQ(ReadAll(target + "/note.png"), artwork.files["note.png"]);
    } else if (Exists(target + "/skin.ini")) {
      EXPECT_EQ(ReadAll(target + "/skin.ini"), mine);
    }
    RemoveFolder(target);
    RemoveFolder(parent);
  }
}

#ifndef _WIN32
TEST_F(PackTest, UnpackIntoASymbolicLinkIsRefusedAndNamesIt) {
  std::string folder = TempPath("real"), link = TempPath("link");
  ASSERT_TRUE(MakeDirectory(folder));
  ASSERT_EQ(symlink(folder.c_str(), link.c_str()), 0);
  for (bool force : {false, true}) {
    UnpackRequest request{templatePath, link, force};
    UnpackOutcome outcome;
    EXPECT_FALSE(UnpackToFolder(request, outcome));
    EXPECT_NE(Joined(outcome.problems).find(link + " is a symbolic link; name the folder itself"), std::string::npos)
        << Joined(outcome.problems);
    EXPECT_EQ(NamesIn(folder), std::vector<std::string>{});
    EXPECT_EQ(KindOfPath(link), PathKind::kLink);
  }
  remove(link.c_str());
  RemoveEmptyDirectory(folder);
}

int heldPipe = -1;

// In the child: tells the test that a temporary is made, then waits for
// the signal that ends the child.
void TellAndWait() {
  char byte = 1;
  if (write(heldPipe, &byte, 1) != 1) _exit(3);
  for (;;) pause();
}

TEST_F(PackTest, AnInterruptedPackOrUnpackLeavesNothingBehind) {
  std::string dir = WriteFolder(artwork);
  auto pack = [&](const std::string &outDir) {
    PackOutcome outcome;
    Pack(dir, outDir + "/skin.dll", outcome);
  };
  auto unpack = [&](const std::string &outDir) {
    UnpackOutcome outcome;
    UnpackToFolder({templatePath, outDir + "/skin"}, outcome);
  };
  const struct {
    const char *name;
    int signal;
    std::function<void(const std::string &outDir)> run;
  } cases[] = {
      {"pack, SIGTERM", SIGTERM, pack},
      {"pack, SIGINT", SIGINT, pack},
      {"pack, SIGHUP", SIGHUP, pack},
      {"unpack into its temporary folder, SIGTERM", SIGTERM, unpack},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    struct sigaction now;
    ASSERT_EQ(sigaction(c.signal, nullptr, &now), 0);
    if (now.sa_handler == SIG_IGN) continue;  // ignored by whoever runs the tests, and so by the child
    std::string outDir = TempPath("out");
    ASSERT_TRUE(MakeDirectory(outDir));
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(fds[0]);
      heldPipe = fds[1];
      CallBeforeFileWrite(TellAndWait);
      c.run(outDir);
      _exit(4);  // not reached: the hook waits for the signal
    }
    close(fds[1]);
    char byte = 0;
    bool held = read(fds[0], &byte, 1) == 1;
    close(fds[0]);
    if (held) {
      EXPECT_EQ(NamesIn(outDir).size(), 1u);  // the temporary, there to be removed
      kill(child, c.signal);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(held) << "the child ended without making a temporary, status " << status;
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << "status " << status;
    EXPECT_EQ(NamesIn(outDir), std::vector<std::string>{});
    RemoveFolder(outDir);
  }
  RemoveFolder(dir);
}
#endif

TEST_F(PackTest, EmoticonsUnpackToPicturesByIdAndPackBackToTheSameLibrary) {
  std::string smileys = BuiltLibrary("smileys.dll"), dir = TempPath("emoticons");
  Bytes library = ReadAll(smileys);
  if (library.empty()) GTEST_SKIP() << "no Windows build of smileys.dll";
  UnpackOutcome unpacked;
  ASSERT_TRUE(UnpackToFolder({smileys, dir}, unpacked)) << Joined(unpacked.problems);
  std::vector<std::string> names = NamesIn(dir);
  ASSERT_EQ(names.size(), 121u);
  EXPECT_EQ(names.front(), "8001.png");
  EXPECT_EQ(names.back(), "8121.png");
  // The default template of an emoticon folder is the built smileys.dll;
  // the headers and padding come from it, the pixels from the folder.
  std::string output = TempPath("emoticons") + ".dll";
  PackOutcome outcome;
  LibraryKind kind;
  ASSERT_TRUE(PackFolderToFile({dir, output, ""}, outcome, kind)) << outcome.error << Joined(outcome.problems);
  EXPECT_EQ(kind, LibraryKind::kEmoticons);
  EXPECT_TRUE(ReadAll(output) == library);

  // A picture of the wrong size, or one that comes near the key colour,
  // names its file.
  ASSERT_TRUE(WriteWholeFile(dir + "/8050.png", artwork.files["glyphs.png"]));
  Image nearKey;
  nearKey.width = nearKey.height = 18;
  nearKey.rgba.assign(18 * 18 * 4, 255);
  for (size_t i = 0; i < nearKey.rgba.size(); i += 4) nearKey.rgba[i + 1] = 0;  // key colour
  nearKey.rgba[(18 * 9 + 9) * 4 + 1] = 20;
  ASSERT_TRUE(WriteWholeFile(dir + "/8051.png", EncodeAs(nearKey, 2, 8, 0)));
  outcome = PackOutcome();
  EXPECT_FALSE(PackFolderToFile({dir, output, ""}, outcome, kind));
  std::string all = Joined(outcome.problems);
  EXPECT_NE(all.find("8050.png: got 26 x 12 pixels, expected 18 x 18"), std::string::npos) << all;
  EXPECT_NE(all.find("8051.png: BITMAP 8051: near the key colour at (9, 9): got FF14FF"), std::string::npos)
      << all;
  EXPECT_TRUE(ReadAll(output) == library);
  remove(output.c_str());
  RemoveFolder(dir);
}

TEST_F(PackTest, PreviewOfAFolderDrawsItAsTheLibraryWouldAndFailsWithItsChecks) {
  std::string dir = WriteFolder(artwork);
  std::string fromFolder = TempPath("folder") + ".png", fromLibrary = TempPath("library") + ".png";
  EXPECT_EQ(RunCommand(RunPreview, {dir, "-o", fromFolder, "--overlay"}), 0);
  EXPECT_EQ(RunCommand(RunPreview, {templatePath, "-o", fromLibrary}), 0);
  EXPECT_EQ(RunCommand(RunPreview, {dir, "-o", fromFolder}), 0);
  EXPECT_TRUE(ReadAll(fromFolder) == ReadAll(fromLibrary));

  // A cell off the paper: drawn all the same, with status 1.
  std::string ini = kArtworkIni;
  ini.replace(ini.find("cell 1 = 8, 19"), 14, "cell 1 = 0, 0");
  ASSERT_TRUE(WriteWholeFile(dir + "/skin.ini", Text(ini)));
  remove(fromFolder.c_str());
  EXPECT_EQ(RunCommand(RunPreview, {dir, "-o", fromFolder, "--overlay"}), 1);
  EXPECT_TRUE(Exists(fromFolder));
  remove(fromFolder.c_str());
  remove(fromLibrary.c_str());
  RemoveFolder(dir);
}

// Ours and pefile's (tests/pe_headers.py) sums must agree with the header.
TEST(PeChecksum, OfEachBuiltLibraryAndOfTheCodePageStepIsTrue) {
  for (const char *name : {"brevane.dll", "smileys.dll"}) {
    SCOPED_TRACE(name);
    Bytes dll = ReadAll(BuiltLibrary(name));
    if (dll.empty()) GTEST_SKIP() << "no Windows build";
    PeImage image = ParsePeImage(dll.data(), dll.size());
    EXPECT_EQ(image.checksum, PeExpectedChecksum(dll));
    EXPECT_NE(image.checksum, 0u);
    // The post-link step on a library whose resources have code page 0.
    std::string error;
    ASSERT_TRUE(PeSetResourceCodePage(dll, 437, error)) << error;
    image = ParsePeImage(dll.data(), dll.size());
    for (const PeResource &r : image.resources) EXPECT_EQ(r.codePage, 437u);
    EXPECT_EQ(image.checksum, PeExpectedChecksum(dll));
  }
}

}  // namespace
