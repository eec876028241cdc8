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
#include <tuple>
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
#include "tools/skintool/library_runner.h"
#include "tools/skintool/pack_files.h"
#include "tools/skinkit/library.h"
#include "tools/skinkit/emoticon_folder.h"
#include "tools/skinkit/host_png.h"
#include "tools/skinkit/pack.h"
#include "tools/skinkit/png_chunks.h"
#include "tools/skinkit/pixels.h"
#include "tools/skinkit/preview.h"
#include "tools/skinkit/sheet.h"
#include "tools/skinkit/skin_folder.h"
#include "tools/skinkit/skin_records.h"

#ifndef _WIN32
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

// Only forms a path and does not look whether a file is there. A missing build shows up when
// ReadAll gives no bytes, which the fixture and the emoticon tests turn into a skip. Natively the
// path leads into the source tree's Windows build folder, so BREVANE_SOURCE_DIR has to be defined
// by the build.
std::string BuiltLibrary(const char *name) {
#ifdef _WIN32
  return BesideTestProgram(name);
#else
  return std::string(BREVANE_SOURCE_DIR "/build/windows/bin/") + name;
#endif
}

// A file that cannot be read comes back as empty bytes, the same as a file of no length, and
// callers take empty() as "not there". The clear drops whatever a failed read may have left
// behind, so that no test compares half a file.
Bytes ReadAll(const std::string &path) {
  Bytes bytes;
  if (!ReadWholeFile(path, bytes)) bytes.clear();
  return bytes;
}

// Tests by opening for reading, so a file that is there but may not be opened counts as absent.
bool Exists(const std::string &path) {
  FILE *file = fopen(path.c_str(), "rb");
  if (file) fclose(file);
  return file != nullptr;
}

// Unique per test, so that test processes running at once keep apart.
std::string TempPath(const std::string &stem) {
  // The counter runs on for the whole process, so a loop that asks for the same stem twice gets
  // two paths, such as ..._out_3 and ..._out_4. The test's own name keeps processes apart. A test
  // must be running when this is called: gtest has no current test info outside one.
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
  // Looks for "name = " at the start of a line only, so a name inside a comment or a value does
  // not count. The step goes to just behind the next line feed, so the text has to end with one:
  // then `at` lands on ini.size() and the loop stops. In kArtworkIni "pin" gives 3 and "button
  // strip" gives 11. 0 means no such line, since lines count from 1.
  int line = 1;
  for (size_t at = 0; at < ini.size(); at = ini.find('\n', at) + 1, ++line)
    if (ini.compare(at, name.size() + 3, name + " = ") == 0) return line;
  return 0;
}

// A folder held in memory. A test copies the fixture's `artwork`, changes or erases one entry, and
// either writes it to disk with WriteFolder or hands the same map to PackSkin as FolderFiles.
struct Folder {
  std::map<std::string, Bytes> files;  // by file name; skin.ini among them
};

// Writes the folder under a fresh name; returns its path.
std::string WriteFolder(const Folder &folder) {
  // The checks are EXPECT and not ASSERT because gtest's ASSERT macros return without a value and
  // so need a void function. A failed write marks the test as failed, and the path is returned all
  // the same.
  std::string dir = TempPath("folder");
  EXPECT_TRUE(MakeDirectory(dir));
  for (const auto &f : folder.files) EXPECT_TRUE(WriteWholeFile(dir + "/" + f.first, f.second));
  return dir;
}

// Removes the folder and the files in it.
void RemoveFolder(const std::string &dir) {
  // Works on one level: the names listed are removed first, because the folder itself can only go
  // once it is empty. A test that puts a folder inside has to remove that one beforehand. Failures
  // are passed over, so calling this for a folder that was never made does no harm to the test.
  std::vector<std::string> names;
  std::string reason;
  if (ListDirectory(dir, names, reason))
    for (const std::string &name : names) remove((dir + "/" + name).c_str());
  RemoveEmptyDirectory(dir);
}

// Sorted, because a directory listing has no order to rely on. Expected lists in the tests must
// therefore stand in byte order, where a dot comes before letters: ".skin.dll.tmp", "skin.dll",
// "skin.dll.partial". A folder that cannot be listed fails the test here with its reason.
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
  // Where the data lies in the file is left out, so two libraries laid out differently can still
  // be equal. ResourcesOf returns a vector, and comparing two of those also compares the order of
  // the records.
  bool operator==(const ResourceRecord &o) const {
    return type == o.type && name == o.name && language == o.language && codePage == o.codePage && data == o.data;
  }
};

// dataOffset counts from the start of the file, not from a section or a loaded address, so the
// bytes are cut straight out of the image that was read. The copies let a result outlive the image
// it came from.
std::vector<ResourceRecord> ResourcesOf(const Bytes &image) {
  std::vector<ResourceRecord> records;
  for (const PeResource &r : ParsePeImage(image.data(), image.size()).resources)
    records.push_back({r.type.ToString(), r.name.ToString(), r.language, r.codePage,
                       Bytes(image.begin() + long(r.dataOffset), image.begin() + long(r.dataOffset + r.size))});
  return records;
}

// Each line is led by a line feed and two spaces, so an empty list gives an empty string. Some
// tests compare the whole result, as in "\n  note.png: cannot read the file: ...", which then also
// proves that there was just one line.
std::string Joined(const std::vector<std::string> &lines) {
  std::string text;
  for (const std::string &l : lines) text += "\n  " + l;
  return text;
}

// The same layout for findings, each put into words by FindingText, so a fragment such as
// "skin.ini:4: DORV_DIM 25012" can be searched for in it.
std::string Joined(const FindingList &findings) {
  std::string text;
  for (const Finding &f : findings) text += "\n  " + FindingText(f);
  return text;
}

// The images of a skin library as its GetPNGSkin gives them, by id.
std::map<uint16_t, Image> ImagesOf(const std::string &path) {
  // Goes through the library's own code, not its resource bytes, so the pixels are what a host
  // would receive. The library is a local and is let go on return; the images returned hold pixels
  // of their own, so the caller can then remove the file.
  std::map<uint16_t, Image> images;
  Library library;
  std::string error;
  EXPECT_TRUE(OpenLibraryFile(path, library, error) && LoadLibraryModule(library, SkintoolLibraryRunner(), error)) << error;
  for (const SkinFolderImage &f : kSkinFolderImages) {
    HBITMAP bitmap = LibraryGetPngSkin(library, f.id);
    EXPECT_TRUE(bitmap) << f.file;
    // The map entry is made only when there is a bitmap, since `||` stops at a null one. An image
    // the library does not give therefore leaves the map short, and callers check for four entries
    // before they index it. A bitmap that cannot be converted does leave an entry, but fails the
    // test here.
    if (!bitmap || !ImageFromBitmap(bitmap, images[f.id], error)) ADD_FAILURE() << f.file << ": " << error;
    // The bitmap belongs to the caller of LibraryGetPngSkin, so it is deleted once its pixels have
    // been copied out.
    if (bitmap) DeleteObject(bitmap);
  }
  return images;
}

// Every test starts from the built brevane.dll, which serves twice: as the template to pack into
// and as the source of the artwork. No image files are needed beside the tests. gtest makes a new
// fixture for each test, so a test may change `artwork` as it likes; `templatePath` names the real
// build, though, and must not be written to.
class PackTest : public testing::Test {
 protected:
  void SetUp() override {
    templatePath = BuiltLibrary("brevane.dll");
    templateBytes = ReadAll(templatePath);
    // A skip in SetUp also keeps the test body from running, so bodies can count on template bytes
    // and on the images found in them.
    if (templateBytes.empty()) GTEST_SKIP() << "no Windows build of brevane.dll to pack into";
    // The committed artwork, as the built library holds it byte for byte.
    for (const PeResource &r : ParsePeImage(templateBytes.data(), templateBytes.size()).resources)
      for (const SkinFolderImage &f : kSkinFolderImages)
        if (r.type == kTypeRcdata && r.name == IdKey(f.id))
          artwork.files[f.file] = Bytes(templateBytes.begin() + long(r.dataOffset),
                                        templateBytes.begin() + long(r.dataOffset + r.size));
    // The images are taken from the library but the values are not: they come from the text above.
    // The first test shows that this text packs to the same records as the built library's.
    artwork.files["skin.ini"] = Text(kArtworkIni);
  }

  // An empty `withTemplate` stands for the built brevane.dll. The kind of library that
  // PackFolderToFile reports is dropped here; tests that need it call that function themselves.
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
  // Puts a carriage return before each line feed. Line numbers stay as they were, as the count of
  // line feeds does not change.
  for (char c : std::string(kArtworkIni)) ini += c == '\n' ? std::string("\r\n") : std::string(1, c);
  artwork.files["skin.ini"] = Text(ini);
  std::string dir = WriteFolder(artwork);
  std::string output = TempPath("skin") + ".dll";
  PackOutcome outcome;
  ASSERT_TRUE(Pack(dir, output, outcome)) << outcome.error << Joined(outcome.problems);
  // The artwork is already in the form the host takes, so its files must pass through untouched.
  // That is what lets the next check compare image data byte for byte and not only by pixels.
  EXPECT_TRUE(outcome.conversions.empty()) << Joined(outcome.conversions);
  Bytes packed = ReadAll(output);
  EXPECT_TRUE(ResourcesOf(packed) == ResourcesOf(templateBytes));

  // Code, exports, imports and relocations keep their bytes.
  PeImage before = ParsePeImage(templateBytes.data(), templateBytes.size());
  PeImage after = ParsePeImage(packed.data(), packed.size());
  ASSERT_EQ(before.sections.size(), after.sections.size());
  for (size_t i = 0; i < before.sections.size(); ++i) {
    // Each side is read at its own raw offset, because a section may lie elsewhere in the packed
    // file than in the template. Its size and its bytes have to stay the same.
    const PeSection &a = before.sections[i], &b = after.sections[i];
    if (a.name == ".rsrc") continue;
    SCOPED_TRACE(a.name);
    EXPECT_EQ(a.rawSize, b.rawSize);
    EXPECT_EQ(0, memcmp(&templateBytes[a.rawOffset], &packed[b.rawOffset], a.rawSize));
  }
  EXPECT_EQ(after.exports.size(), before.exports.size());
  EXPECT_EQ(after.importedDlls, before.importedDlls);
  // The checksum field read from the packed header is set against a sum worked out anew from the
  // packed bytes, so a header carried over from the template without a new sum would show here
  // once anything differs.
  EXPECT_EQ(after.checksum, PeExpectedChecksum(packed));
  remove(output.c_str());
  RemoveFolder(dir);
}

// An image in another PNG form: the pixels as top-down RGBA, and the form.
Bytes EncodeAs(const Image &image, uint8_t colorType, uint8_t bitDepth, int interlace) {
  // Works in three steps: it packs the pixels into plain rows at the wanted depth, filters them
  // (and interlaces them if asked), and wraps them as a PNG. With colour type 3 the image may hold
  // at most 2 to the power of bitDepth colours, which nothing here checks, and alpha is dropped,
  // as it is with type 2.
  const uint32_t w = uint32_t(image.width), h = uint32_t(image.height);
  Bytes palette, rows;
  std::map<uint32_t, uint8_t> indexOf;
  // Samples per pixel by PNG colour type: 3 for RGB, 2 for grey with alpha, 4 for RGB with alpha,
  // 1 for a palette index. The glyph pair at 2-bit palette has 26 x 2 = 52 bits a row, which takes
  // 7 bytes; RGBA at 16 bits makes 64 bits a pixel, just what `value` can hold.
  uint32_t channels = colorType == 2 ? 3 : colorType == 4 ? 2 : colorType == 6 ? 4 : 1;
  uint32_t bits = channels * bitDepth;
  size_t stride = pngtest::PackedRowBytes(w, bits);
  rows.assign(stride * h, 0);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      const uint8_t *p = image.At(int(x), int(y));
      uint64_t value = 0;
      // Shifts the samples in from the right, so the first one ends in the highest bits, as PNG
      // stores them: 255, 0, 255 at 8 bits becomes 0xFF00FF. At 16 bits the factor 257 repeats the
      // byte, 0xAB giving 0xABAB, so that going back to 8 bits returns the old value.
      auto sample = [&](uint8_t v) { value = value << bitDepth | (bitDepth == 16 ? v * 257u : v); };
      if (colorType == 3) {
        uint32_t rgb = uint32_t(p[0]) << 16 | p[1] << 8 | p[2];
        if (!indexOf.count(rgb)) {
          // Indexes are given in order of first appearance and must match the place of the entry
          // appended next. That needs the size to be taken before operator[] inserts the key, the
          // order C++17 sets for an assignment: the first colour gets 0 and the second 1.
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
  // The filter type runs through 0 to 4 with n, so all five of PNG's filters take part as soon as
  // there are five rows. A fault in undoing one of them would then change pixels and be seen by
  // the tests that compare them.
  Bytes raw = pngtest::FilterImage(rows, w, h, bits, interlace, [](size_t n) { return int(n % 5); });
  // `palette` is still empty unless the colour type is 3, so the other types are made without
  // palette entries.
  return MakePng(w, h, bitDepth, colorType, uint8_t(interlace), raw, palette);
}

// What a grey + alpha encoding of `image` decodes to.
Image AsGrey(Image image) {
  // Copies green into red and blue and leaves alpha alone, because EncodeAs writes green as the
  // grey sample. A key colour pixel (255, 0, 255) becomes (0, 0, 0).
  for (size_t i = 0; i < image.rgba.size(); i += 4) image.rgba[i] = image.rgba[i + 2] = image.rgba[i + 1];
  return image;
}

// Four images, four different source forms, so that RGB, palette, grey with alpha and 16-bit
// samples, with and without interlacing, all go through the conversion in one pack. The layout is
// changed as well, which shows that the values come from the folder and not from the template.
TEST_F(PackTest, ImagesInOtherPngFormsBecomeTheHostsFormWithTheirPixels) {
  std::map<uint16_t, Image> original = ImagesOf(templatePath);
  // Needed before the lines below index the map: operator[] on a missing id would quietly insert
  // an empty image.
  ASSERT_EQ(original.size(), 4u);
  Folder folder = artwork;
  folder.files["note.png"] = EncodeAs(original[25000], 2, 8, 1);      // Adam7
  folder.files["glyphs.png"] = EncodeAs(original[25002], 3, 2, 0);    // four colours, 2-bit palette
  folder.files["icons.png"] = EncodeAs(original[25001], 4, 8, 1);     // grey + alpha, Adam7
  folder.files["buttons.png"] = EncodeAs(original[25017], 6, 16, 0);  // 16-bit
  // A layout of the folder's own, still on the paper.
  std::string ini = kArtworkIni;
  // 28 is the length of the old text, "text area = " with 12 characters and the four numbers with
  // 16. The same count is not needed for the new text, but a change to kArtworkIni's line has to
  // be followed here.
  ini.replace(ini.find("text area = 12, 49, 190, 170"), 28, "text area = 14, 50, 188, 168");
  folder.files["skin.ini"] = Text(ini);
  std::string dir = WriteFolder(folder);
  std::string output = TempPath("converted") + ".dll";
  PackOutcome outcome;
  ASSERT_TRUE(Pack(dir, output, outcome)) << outcome.error << Joined(outcome.problems);
  // Each a record of its image, the words without the file's name.
  struct Said {
    std::string file;
    uint16_t id;
    std::string message;
  };
  // In the order of the resource ids, since the findings are compared by index. By file name
  // buttons.png would come first.
  const Said kSaid[] = {{"note.png", 25000, "converted from RGB, 8-bit, Adam7 to 8-bit RGB"},
                        {"icons.png", 25001, "converted from grey+alpha, 8-bit, Adam7 to 8-bit RGB+alpha"},
                        {"glyphs.png", 25002, "converted from palette, 2-bit to 8-bit RGB"},
                        {"buttons.png", 25017, "converted from RGB+alpha, 16-bit to 8-bit RGB+alpha"}};
  ASSERT_EQ(outcome.converted.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    const Finding &f = outcome.converted[i];
    EXPECT_EQ(std::make_tuple(f.rule, f.subject, f.type, f.id, f.file, f.message),
              std::make_tuple(Rule::kConverted, Subject::kImage, std::string("RCDATA"), kSaid[i].id, kSaid[i].file,
                              kSaid[i].message));
    // `conversions` holds the same findings as text, line for line, so the two lists have to stay
    // in step.
    EXPECT_EQ(outcome.conversions[i], FindingText(f));
  }
  EXPECT_TRUE(outcome.unchecked.empty());

  // Loaded as the host loads it (LoadLibrary on Windows).
  std::map<uint16_t, Image> packed = ImagesOf(output);
  // Only the icons are expected to differ from what they were: a grey form cannot carry their
  // colours, so AsGrey works out what is left of them.
  const std::map<uint16_t, Image> expected = {
      {25000, original[25000]}, {25001, AsGrey(original[25001])}, {25002, original[25002]}, {25017, original[25017]}};
  for (const auto &e : expected) {
    SCOPED_TRACE(e.first);
    // The depth is checked apart from the pixels: `rgba` has four bytes a pixel for a 24-bit image
    // too, so a note that came back as 32-bit could still have equal pixels.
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
    ASSERT_TRUE(OpenLibraryFile(output, library, error) && LoadLibraryModule(library, SkintoolLibraryRunner(), error)) << error;
    // `given.entries` and `kSkinFolderValues` run in parallel, so one index finds both the text's
    // numbers and the record they should have become. Values of other types than kTypeDim are
    // passed over, as they are not read as rectangles.
    for (size_t i = 0; i < kSkinFolderValueCount; ++i) {
      const SkinFolderValue &value = kSkinFolderValues[i];
      if (value.type != &kTypeDim) continue;
      RECT rect;
      ASSERT_TRUE(LibraryGetRectangle(library, value.id, rect)) << value.name;
      const int32_t *n = given.entries[i].numbers;
      RECT want = {n[0], n[1], n[2], n[3]};
      // A count has one number in the text, and its record carries it as the left side with the
      // other three at 0: "icon count = 7" is expected as 7, 0, 0, 0.
      if (value.kind == SkinValueKind::kCount) want = {n[0], 0, 0, 0};
      EXPECT_EQ(memcmp(&rect, &want, sizeof rect), 0) << value.name;
    }
  }  // unloaded, so that Windows lets the file go
  remove(output.c_str());
  RemoveFolder(dir);
}

TEST_F(PackTest, UnpackThenPackGivesTheSameResources) {
  // Only a name is made here. UnpackToFolder creates the folder itself.
  std::string dir = TempPath("unpacked");
  UnpackOutcome unpacked;
  ASSERT_TRUE(UnpackToFolder({templatePath, dir}, unpacked)) << Joined(unpacked.problems);
  std::string output = TempPath("again") + ".dll";
  PackOutcome outcome;
  ASSERT_TRUE(Pack(dir, output, outcome)) << outcome.error << Joined(outcome.problems);
  // Compares the resources as data, not as pixels, so unpack has to give back the image files
  // untouched and write the values in a form that parses to the same records.
  EXPECT_TRUE(ResourcesOf(ReadAll(output)) == ResourcesOf(templateBytes));
  remove(output.c_str());
  RemoveFolder(dir);

  // A library that is no skin gives no folder.

}

// The seam as skintool.exe fills it: on Windows the checks need a file for
// LoadLibraryEx; natively they run on the bytes in memory.
struct TestStage {
  // Collects the staged files and removes them when the stage goes out of scope. The runner made
  // by Runner may point back at this object, so the object has to stay where it is and outlive
  // each PackSkin call that uses the runner.
  std::vector<std::string> files;
  ~TestStage() {
    for (const std::string &f : files) remove(f.c_str());
  }
  static bool Stage(void *context, const std::vector<uint8_t> &bytes, std::string &path, std::string &error) {
    path = TempPath("staged") + ".dll";
    // Noted before the write, so that a file left half written by a failure is removed as well.
    static_cast<TestStage *>(context)->files.push_back(path);
    return WriteWholeFile(path, bytes, &error);
  }
  PackRunner Runner() {
    PackRunner runner(&SkintoolLibraryRunner());
#ifdef _WIN32
    runner.stage = Stage;
    runner.context = this;
#endif
    return runner;
  }
};

// Three ways to the same bytes: packing in memory, packing in memory again, and packing through a
// folder on disk. Equality over the whole file, not only its resources, means that nothing that
// changes from run to run, such as a time or a path, may enter the output.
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
  // The library just packed is taken apart again in memory, which closes the circle: the image
  // files must come out as they went in.
  ASSERT_TRUE(UnpackLibrary("skin.dll", first.bytes, unpacked)) << Joined(unpacked.problems);
  EXPECT_EQ(unpacked.kind, LibraryKind::kSkin);
  for (const SkinFolderImage &image : kSkinFolderImages)
    EXPECT_TRUE(unpacked.folder.files[image.file] == artwork.files[image.file]) << image.file;

  // Nothing to build from: no resource section is made at all.
  PackOutcome empty;
  // An empty folder must be told from a folder with problems: it has an error of its own, and the
  // outcome must carry no bytes that a caller could write by mistake.
  EXPECT_FALSE(PackSkin(FolderFiles(), templateBytes, "brevane.dll", stage.Runner(), empty));
  EXPECT_EQ(empty.error, "nothing to pack: no file of the folder could be used");
  EXPECT_TRUE(empty.bytes.empty());
  remove(output.c_str());
  RemoveFolder(dir);
}

// One way to spoil the artwork. `change` gets copies of the folder and of the ini text and must
// edit the text it is given: skin.ini is put into the folder afterwards, so a change made to
// files["skin.ini"] would be lost. `expected` is given the text as changed, so it can work out
// line numbers from it.
struct BadFolder {
  const char *name;
  std::function<void(Folder &, std::string &ini)> change;
  std::function<std::string(const std::string &ini)> expected;  // a fragment of one problem line
  const char *templateName;  // another built library as template, or null
};

// The lead that a finding about a value carries, such as "skin.ini:4" for "cell 1". Taken from the
// changed text, so rows that add or drop lines above the value still name the right one.
std::string Line(const std::string &ini, const char *name) { return "skin.ini:" + std::to_string(LineOf(ini, name)); }

TEST_F(PackTest, ABadFolderNamesItsProblemAndWritesNothing) {
  std::map<uint16_t, Image> original = ImagesOf(templatePath);
  ASSERT_EQ(original.size(), 4u);
  // One pixel of the buttons, at (5, 5), is set to FA0AFA. That is 5, 10 and 5 away from the key
  // colour FF00FF in its three channels: close enough to look like it, but not equal to it. The
  // offset is (y x width + x) x 4, for four bytes a pixel.
  Image nearKey = original[25017];
  uint8_t *p = &nearKey.rgba[(size_t(5) * size_t(nearKey.width) + 5) * 4];
  p[0] = 250, p[1] = 10, p[2] = 250;
  // The glyph pair made one column wider, 27 x 12, by repeating its last column. Its colours stay
  // those of the real image, so the width is what sets it apart.
  Image wide = original[25002];
  wide.width = 27;
  wide.rgba.clear();
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 27; ++x) {
      const uint8_t *q = original[25002].At(x < 26 ? x : 25, y);
      wide.rgba.insert(wide.rgba.end(), q, q + 4);
    }
  // The alpha byte of pixel (3, 2), the fourth of its four bytes. The message names x before y.
  Image translucent = original[25001];
  translucent.rgba[(size_t(2) * size_t(translucent.width) + 3) * 4 + 3] = 128;
  const Bytes note = artwork.files["note.png"];
  // Puts a chunk directly behind the header, where the signature's 8 bytes and the IHDR chunk's 25
  // (length 4, type 4, data 13, CRC 4) end at byte 33. The rest of note.png follows unchanged, so
  // the added chunk is the one difference.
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
  // The colour is copied out first because the loop below writes into the same image. The two
  // bottom corners are left as they are, since they have to stay key colour; painting them would
  // raise a second problem that this row is not about.
  const std::vector<uint8_t> paperPixel(untorn.At(100, 100), untorn.At(100, 100) + 4);
  for (int y = 170; y < untorn.height; ++y)
    for (int x = 0; x < untorn.width; ++x)
      if (y != untorn.height - 1 || (x != 0 && x != untorn.width - 1))
        memcpy(&untorn.rgba[(size_t(y) * size_t(untorn.width) + size_t(x)) * 4], paperPixel.data(), 4);
  // Twelve rows of one filter byte and 26 one-byte indexes, all zero. The RGB row at 4 bits
  // borrows them although its own rows would need 39 bytes of pixels each: it is refused by its
  // header before the rows matter.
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
         // Bytes 16 to 28 are the 13 data bytes of the first IHDR, behind the signature, the
         // length and the type. The second header is thus a true copy, and its being there at all
         // is the fault.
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
         // The header announces 144 million pixels while the stream holds 64 bytes. The size is
         // expected to be refused from the header, so this row also stays quick.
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
         // 9 is the length of "credit = ", so the value alone is replaced, up to its line end. 128
         // characters is one more than the limit the message names.
         size_t at = ini.find("credit = ") + 9;
         ini.replace(at, ini.find('\n', at) - at, std::string(128, 'x'));
       },
       [](const std::string &) { return "skin.ini:14: 'credit': got 128 characters, expected at most 127"; }, nullptr},
      {"a button strip with no torn edge under it, told where one is",
       [&](Folder &f, std::string &) { f.files["note.png"] = EncodeAs(untorn, 2, 8, 0); },
       [](const std::string &ini) {
         // The suggested place in the message keeps the strip's size: 54 to 200 is 146 wide and
         // 186 to 200 is 14 high, the same as 50, 184, 196, 198.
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
  // Each row runs from a fresh copy of the artwork, so a fault never carries over into the next
  // one.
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
      // It is enough that one of the problems holds the fragment: a single fault may break several
      // rules and so bring more lines than the one looked for.
      bool found = false;
      for (const Finding &f : outcome.problems) found = found || FindingText(f).find(want) != std::string::npos;
      EXPECT_TRUE(found) << "no problem says \"" << want << "\"; got:" << Joined(outcome.problems) << "\n"
                         << outcome.error;
    }
    // Compared byte for byte: a refused pack must neither shorten nor replace an output that was
    // there before. Only this file needs removing, as the fresh one must not have come into being.
    EXPECT_EQ(ReadAll(existing), Text("an older skin"));
    EXPECT_FALSE(Exists(fresh));
    remove(existing.c_str());
    RemoveFolder(dir);
  }
}

// The chunks of a PNG file, in order: type and data.
std::vector<std::pair<std::string, Bytes>> ChunksOf(const Bytes &png) {
  // Starts behind the 8 signature bytes and steps by 12 plus the data length, for the length, type
  // and CRC fields. IHDR at 8 with 13 bytes of data leads to 33. Lengths are taken as they stand,
  // so the input must be a well-formed PNG, as the artwork and EncodeAs's output are.
  std::vector<std::pair<std::string, Bytes>> chunks;
  for (size_t at = 8; at + 12 <= png.size();) {
    uint32_t length = uint32_t(png[at]) << 24 | png[at + 1] << 16 | png[at + 2] << 8 | png[at + 3];
    chunks.push_back({std::string(png.begin() + long(at) + 4, png.begin() + long(at) + 8),
                      Bytes(png.begin() + long(at) + 8, png.begin() + long(at + 8 + length))});
    at += 12 + length;
  }
  return chunks;
}

// The same file with its image data in two IDAT chunks, and `between`
// (a chunk type, or nothing) between them; `zlib` changes the stream first.
Bytes Rechunked(const Bytes &png, const char *between, const std::function<void(Bytes &)> &zlib = nullptr) {
  // Joins the data of all IDAT chunks first, because the zlib stream runs on across them and a
  // change such as cutting its end has to see the whole of it.
  Bytes stream;
  for (const auto &c : ChunksOf(png))
    if (c.first == "IDAT") stream.insert(stream.end(), c.second.begin(), c.second.end());
  if (zlib) zlib(stream);
  PngBuilder out;
  out.Signature();
  bool written = false;
  for (const auto &c : ChunksOf(png)) {
    if (c.first != "IDAT") {
      out.Chunk(c.first.c_str(), c.second);
      continue;
    }
    // The whole stream is written where the first IDAT stood, so the later ones are left out. The
    // other chunks keep their places and data.
    if (written) continue;
    written = true;
    size_t half = stream.size() / 2;
    out.Chunk("IDAT", Bytes(stream.begin(), stream.begin() + long(half)));
    if (between) out.Chunk(between, {1, 2, 3});
    out.Chunk("IDAT", Bytes(stream.begin() + long(half), stream.end()));
  }
  return out.bytes;
}

// The value of a line of skin.ini set anew.
void SetValue(std::string &ini, const std::string &name, const std::string &value) {
  // The leading line feed in the search keeps a name from matching in the middle of a line, and
  // adding 1 steps over it. The name must therefore be present, and not on the first line, which
  // in kArtworkIni is a comment. The value starts 3 further on than the name's end, behind " = ",
  // and may be replaced by one of another length.
  size_t at = ini.find("\n" + name + " = ") + 1;
  size_t start = at + name.size() + 3;
  ini.replace(start, ini.find('\n', start) - start, value);
}

// The form in which skin.ini takes four numbers, and also the form in which findings show them in
// brackets, so the tests use it for both.
std::string RectLine(int left, int top, int right, int bottom) {
  return std::to_string(left) + ", " + std::to_string(top) + ", " + std::to_string(right) + ", " +
         std::to_string(bottom);
}

// The seven cells of a row: the first at `left`, `top`, each `width` x
// `height`, `pitch` apart.
void SetCells(std::string &ini, int left, int top, int width, int height, int pitch) {
  // Sets all seven lines at once, so a row can move or resize the cells without breaking the rule
  // that they follow each other evenly. Left 8, top 19, 15 x 18 and a pitch of 16 give the
  // artwork's own cells, from 8, 19, 23, 37 to 104, 19, 119, 37.
  for (int k = 0; k < 7; ++k)
    SetValue(ini, "cell " + std::to_string(k + 1),
             RectLine(left + pitch * k, top, left + pitch * k + width, top + height));
}

// Every rule of pack and of the skin contract at its boundary: one row the
// value at the limit, taken (the folder packs), one the value just past
// it, refused with the rule's line. The artwork itself is the taken side
// of the rules of exact values (sizes, pitch, the key colour).
// A finding about a value's value is under one of the rules the contract
// gives that value: the page shows the value's rules by that list. The
// resource's own rules (its size, language, ...) and skin.ini's are the
// same for every value and not listed.
void ExpectEachValuesRuleIsItsOwn(const FindingList &findings) {
  auto among = [](const RuleList &list, Rule rule) {
    return std::find(std::begin(list.ids), std::end(list.ids), rule) != std::end(list.ids);
  };
  const RuleList kResourceRules = {{Rule::kResourceMissing, Rule::kResourceSet, Rule::kRecordSize, Rule::kLanguage,
                                    Rule::kCodePage, Rule::kRecordAsStored, Rule::kIniValue}};
  // Goes from the general to the particular: findings that are not about a value are passed over,
  // then those under rules shared by all values, and what is left must stand in the value's own
  // list. A new rule that is in none of these lists fails here with the value's name and the
  // rule's id.
  for (const Finding &f : findings) {
    if (f.subject != Subject::kRect && f.subject != Subject::kSetting) continue;
    if (among(kResourceRules, f.rule) || among(kEveryRectRules, f.rule)) continue;
    // Found by id and type together, as the finding gives them. Without a match the ASSERT ends
    // this function, before the pointer is used.
    const SkinFolderValue *value = nullptr;
    for (const SkinFolderValue &v : kSkinFolderValues)
      if (v.id == f.id && TypeLabel(*v.type) == f.type) value = &v;
    ASSERT_NE(value, nullptr) << FindingText(f);
    EXPECT_TRUE(among(value->rules, f.rule)) << value->name << " under " << RuleOf(f.rule).id << ": " << FindingText(f);
  }
}

// A labelled finding's message says what is wrong and leaves its subject to
// the edge: the page names it by skin.ini, skintool by its resource.
void ExpectNoLabelInTheMessage(const FindingList &findings) {
  for (const Finding &f : findings) {
    if (f.label != Label::kNone) {
      // Looks for the subject as type and number, for example "DORV_DIM 25012". The edge adds that
      // itself, so a message that held it too would say it twice.
      EXPECT_EQ(f.message.find(f.type + " " + std::to_string(f.id)), std::string::npos) << FindingText(f);
    }
  }
}

// Boundaries are partly fixed numbers and partly measured from the note image first, so that the
// rows on the pin, the paper's edge and the torn edge follow the artwork if it changes. Then each
// row goes through PackSkin in memory, with no folder written.
TEST_F(PackTest, EveryRuleTakesItsLimitAndRefusesTheValuePastIt) {
  std::map<uint16_t, Image> original = ImagesOf(templatePath);
  ASSERT_EQ(original.size(), 4u);
  const Image &note = original[25000];
  auto key = [&](int x, int y) { return IsKeyColour(note.At(x, y)); };
  // Where the pin reaches row 0.
  int tipLeft = -1, tipRight = -1;
  // Scans row 0 for pixels that are not key colour. tipLeft is the first of them and tipRight one
  // past the last, as a rectangle's right side is. A pin area from tipLeft to tipRight just holds
  // the tip, and one column less on either side cuts it.
  for (int x = 0; x < note.width; ++x)
    if (!key(x, 0)) tipRight = x + 1, tipLeft = tipLeft < 0 ? x : tipLeft;
  ASSERT_GE(tipLeft, 0);
  // The text area's leftmost left wholly on the paper.
  int textLeft = 0;
  // One column right of the rightmost key colour pixel in rows 49 to 169 and columns 0 to 189.
  // From there to 190 the rows hold paper alone, while starting one column further left takes in
  // that key colour pixel.
  for (int y = 49; y < 170; ++y)
    for (int x = 0; x < 190; ++x)
      if (key(x, y)) textLeft = std::max(textLeft, x + 1);
  // A place along the bottom edge with its bottom at exactly 180 that holds
  // both key colour and paper, for the strip's lowest-bottom rule.
  int stripLeft = -1;
  // Tries each left side from 0 to 54 for a strip of 146 x 14 in rows 166 to 179 and keeps the
  // first that holds some key colour but not only that: between 1 and 2043 of its 2044 pixels. -1
  // stays if there is none, and is checked before the rows are run.
  for (int left = 0; left + 146 <= 200 && stripLeft < 0; ++left) {
    int keys = 0;
    for (int y = 166; y < 180; ++y)
      for (int x = left; x < left + 146; ++x) keys += key(x, y);
    if (keys > 0 && keys < 146 * 14) stripLeft = left;
  }

  // Returns the image as a PNG with one pixel changed. For a 24-bit image the fourth value is cut
  // off, so the alpha byte in memory stays as it was; a 32-bit image needs all four values. The
  // colour type follows the image's depth, 2 for RGB and 6 with alpha.
  auto withPixel = [&](uint16_t id, int x, int y, std::vector<uint8_t> rgba) {
    Image image = original[id];
    if (image.bitCount == 24) rgba.resize(3);
    std::copy(rgba.begin(), rgba.end(), image.rgba.begin() + long((size_t(y) * size_t(image.width) + size_t(x)) * 4));
    return EncodeAs(image, image.bitCount == 24 ? 2 : 6, 8, 0);
  };
  // The note at another size: columns and rows beyond 199 repeat the last one, so the corners of
  // the larger image keep the colour of the real corners.
  auto sized = [&](int width, int height) {
    Image image = original[25000];
    Image out;
    out.width = width, out.height = height, out.bitCount = 24;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const uint8_t *p = image.At(std::min(x, 199), std::min(y, 199));
        out.rgba.insert(out.rgba.end(), p, p + 4);
      }
    return EncodeAs(out, 2, 8, 0);
  };
  const Bytes notePng = artwork.files["note.png"];
  // note.png in stored blocks from its rows, `rows` of them (200 in the
  // image), each a filter byte and 600 bytes of RGB.
  auto storedNote = [&](int rows) {
    // Row numbers past 199 start again at the top, so a 201st row has real pixels. The header says
    // 200 rows whatever `rows` is. At 601 bytes a row, 200 rows are the 120200 bytes expected, 199
    // give 119599, and 201 give 120801.
    Bytes raw;
    for (int y = 0; y < rows; ++y) {
      raw.push_back(0);
      for (int x = 0; x < 200; ++x) raw.insert(raw.end(), note.At(x, y % 200), note.At(x, y % 200) + 3);
    }
    return MakePng(200, 200, 8, 2, 0, raw);
  };
  // Note that this also splits the stream over two IDAT chunks. That is allowed, as a row of its
  // own shows, so the change made to the stream is what the row tests.
  auto restreamed = [&](const std::function<void(Bytes &)> &zlib) { return Rechunked(notePng, nullptr, zlib); };
  const std::string pin = "skin.ini:3: DORV_DIM 25011 (", button = "skin.ini:11: DORV_DIM 25018 (";
  // One side of a limit. As in the table of bad folders, skin.ini goes in after `change` has run.
  // The numbers are set by the artwork: cells from left 12 end at 12 + 6 x 16 + 15 = 123, which is
  // the pin's left side, and from left 13 they end at 124.
  struct Side {
    std::string name;
    std::function<void(Folder &, std::string &)> change;
    std::string refused;  // a fragment of a problem line; empty: the folder packs
  };
  // For the rows that change the stream: its first two bytes are the zlib header, whose low bits
  // in the second make the check come out, so flipping one fails it. The third byte starts the
  // first deflate block, and setting bits 1 and 2 gives block type 3, which deflate reserves. The
  // last four bytes are the Adler-32 of the rows.
  std::vector<Side> sides = {
      {"the artwork as it is", [](Folder &, std::string &) {}, ""},
      // note.png's size, and the form of its file.
      {"note.png 201 x 200", [&](Folder &f, std::string &) { f.files["note.png"] = sized(201, 200); },
       "note.png: got 201 x 200 pixels, expected 200 x 200"},
      {"note.png 200 x 199", [&](Folder &f, std::string &) { f.files["note.png"] = sized(200, 199); },
       "note.png: got 200 x 199 pixels, expected 200 x 200"},
      {"one byte after IEND", [&](Folder &f, std::string &) { f.files["note.png"].push_back(0); },
       "note.png: 1 bytes after IEND"},
      {"the image data in two IDAT chunks",
       [&](Folder &f, std::string &) { f.files["note.png"] = Rechunked(notePng, nullptr); },
       ""},
      {"a chunk between two IDAT chunks",
       [&](Folder &f, std::string &) { f.files["note.png"] = Rechunked(notePng, "tEXt"); },
       "note.png: the image data is broken up: the IDAT chunk at byte"},
      // The image data whole: the stream ends in its final block, decodes
      // to exactly the image's rows, and its Adler-32 is true.
      {"the rows in stored blocks, exactly 200",
       [&](Folder &f, std::string &) { f.files["note.png"] = storedNote(200); }, ""},
      {"a row too few", [&](Folder &f, std::string &) { f.files["note.png"] = storedNote(199); },
       "note.png: the image data ends early: it decodes to 119599 bytes, expected 120200 (200 rows of 601)"},
      {"a row too many", [&](Folder &f, std::string &) { f.files["note.png"] = storedNote(201); },
       "note.png: the image data holds more than the 120200 bytes of 200 rows of 601"},
      {"the stream cut at 60 %",
       [&](Folder &f, std::string &) { f.files["note.png"] = restreamed([](Bytes &z) { z.resize(z.size() * 6 / 10); }); },
       "note.png: the image data is cut short: the stream stops before its final block ends"},
      {"the Adler-32 cut off",
       [&](Folder &f, std::string &) { f.files["note.png"] = restreamed([](Bytes &z) { z.resize(z.size() - 4); }); },
       "note.png: the image data is cut short: its Adler-32 check value is missing"},
      {"one byte of the Adler-32 cut off",
       [&](Folder &f, std::string &) { f.files["note.png"] = restreamed([](Bytes &z) { z.pop_back(); }); },
       "note.png: the image data is cut short: its Adler-32 check value is missing"},
      {"a wrong Adler-32",
       [&](Folder &f, std::string &) { f.files["note.png"] = restreamed([](Bytes &z) { z.back() ^= 1; }); },
       "note.png: the image data is damaged: its Adler-32 is 0x"},
      {"a byte after the Adler-32",
       [&](Folder &f, std::string &) { f.files["note.png"] = restreamed([](Bytes &z) { z.push_back(0); }); },
       "note.png: the image data has 1 byte after its Adler-32 check value; expected none"},
      {"a zlib header that fails its check",
       [&](Folder &f, std::string &) { f.files["note.png"] = restreamed([](Bytes &z) { z[1] ^= 1; }); },
       "note.png: the image data is damaged: its zlib header fails its check (FCHECK)"},
      {"a damaged block",
       [&](Folder &f, std::string &) { f.files["note.png"] = restreamed([](Bytes &z) { z[2] |= 6; }); },
       "note.png: the image data is damaged: "},
      // Alpha 255 only.
      {"alpha 254", [&](Folder &f, std::string &) { f.files["icons.png"] = withPixel(25001, 3, 2, {9, 9, 9, 254}); },
       "icons.png: pixel (3, 2): got alpha 254, expected 255"},
      // At least 64 off the key colour in some channel: 64 taken, 63 not,
      // in each channel.
      {"red 64 off the key",
       [&](Folder &f, std::string &) { f.files["buttons.png"] = withPixel(25017, 5, 5, {191, 0, 255, 255}); }, ""},
      {"red 63 off the key",
       [&](Folder &f, std::string &) { f.files["buttons.png"] = withPixel(25017, 5, 5, {192, 0, 255, 255}); },
       "buttons.png: RCDATA 25017 (button strip): near the key colour at (5, 5): got C000FF"},
      {"green 64 off the key",
       [&](Folder &f, std::string &) { f.files["buttons.png"] = withPixel(25017, 5, 5, {255, 64, 255, 255}); }, ""},
      {"green 63 off the key",
       [&](Folder &f, std::string &) { f.files["buttons.png"] = withPixel(25017, 5, 5, {255, 63, 255, 255}); },
       "near the key colour at (5, 5): got FF3FFF"},
      {"blue 64 off the key",
       [&](Folder &f, std::string &) { f.files["note.png"] = withPixel(25000, 100, 100, {255, 0, 191, 255}); }, ""},
      {"blue 63 off the key",
       [&](Folder &f, std::string &) { f.files["note.png"] = withPixel(25000, 100, 100, {255, 0, 192, 255}); },
       "note.png: RCDATA 25000 (note image): near the key colour at (100, 100): got FF00C0"},
      // Where the key colour must be, and where it must not.
      {"a note corner not key colour",
       [&](Folder &f, std::string &) { f.files["note.png"] = withPixel(25000, 199, 199, {0, 0, 0}); },
       "note.png: RCDATA 25000 (note image): not key colour at a corner at (199, 199)"},
      {"a button's corner not key colour",
       [&](Folder &f, std::string &) { f.files["buttons.png"] = withPixel(25017, 12, 11, {0, 0, 0, 255}); },
       "not key colour at a button's corner at (12, 11)"},
      {"key colour beside a button's corner",
       [&](Folder &f, std::string &) { f.files["buttons.png"] = withPixel(25017, 13, 0, {255, 0, 255, 255}); },
       "key colour off the button corners at (13, 0)"},
      {"the second glyph's column 0 not key colour",
       [&](Folder &f, std::string &) { f.files["glyphs.png"] = withPixel(25002, 13, 6, {0, 0, 0}); },
       "glyphs.png: RCDATA 25002 (glyph pair): not key colour in column 0 of a cell at (13, 6)"},
      {"the second glyph's column 1 key colour",
       [&](Folder &f, std::string &) { f.files["glyphs.png"] = withPixel(25002, 14, 6, {255, 0, 255}); }, ""},
      // The pin area: its top 0 or less, its bottom 1 or more, row 0's pin
      // inside it.
      {"pin top 0", [](Folder &, std::string &ini) { SetValue(ini, "pin", "123, 0, 156, 43"); }, ""},
      {"pin top 1", [](Folder &, std::string &ini) { SetValue(ini, "pin", "123, 1, 156, 43"); },
       pin + "123, 1, 156, 43): got top 1, expected 0 or less"},
      {"pin bottom 1", [](Folder &, std::string &ini) { SetValue(ini, "pin", "123, -2, 156, 1"); }, ""},
      {"pin bottom 0", [](Folder &, std::string &ini) { SetValue(ini, "pin", "123, -2, 156, 0"); },
       pin + "123, -2, 156, 0): got bottom 0, expected 1 or more"},
      {"pin left at the tip",
       [&](Folder &, std::string &ini) { SetValue(ini, "pin", RectLine(tipLeft, -2, 156, 43)); }, ""},
      {"pin left past the tip",
       [&](Folder &, std::string &ini) { SetValue(ini, "pin", RectLine(tipLeft + 1, -2, 156, 43)); },
       "outside the pin area"},
      {"pin right at the tip",
       [&](Folder &, std::string &ini) { SetValue(ini, "pin", RectLine(123, -2, tipRight, 43)); }, ""},
      {"pin right short of the tip",
       [&](Folder &, std::string &ini) { SetValue(ini, "pin", RectLine(123, -2, tipRight - 1, 43)); },
       "outside the pin area"},
      // The row of cells: at least 16 high, 16 apart, ending left of the pin.
      {"cells 16 high", [](Folder &, std::string &ini) { SetCells(ini, 8, 19, 15, 16, 16); }, ""},
      {"cells 15 high", [](Folder &, std::string &ini) { SetCells(ini, 8, 19, 15, 15, 16); },
       "skin.ini:4: DORV_DIM 25012 (8, 19, 23, 34): got cells 15 high, expected 16 or more"},
      {"cell 2 one further right", [](Folder &, std::string &ini) { SetValue(ini, "cell 2", "25, 19, 40, 37"); },
       "skin.ini:5: DORV_DIM 25013 (25, 19, 40, 37): got 25, 19, 40, 37, expected 24, 19, 39, 37"},
      {"cell 2 one further left", [](Folder &, std::string &ini) { SetValue(ini, "cell 2", "23, 19, 38, 37"); },
       "expected 24, 19, 39, 37"},
      {"the row ending at the pin's left", [](Folder &, std::string &ini) { SetCells(ini, 12, 19, 15, 18, 16); }, ""},
      {"the row ending one past the pin's left", [](Folder &, std::string &ini) { SetCells(ini, 13, 19, 15, 18, 16); },
       "the row of cells ends at 124, expected 123 or less"},
      // The text area: on the paper, below the cells.
      {"text area top at the cells' bottom",
       [](Folder &, std::string &ini) { SetValue(ini, "text area", "12, 37, 190, 170"); }, ""},
      {"text area top above the cells' bottom",
       [](Folder &, std::string &ini) { SetValue(ini, "text area", "12, 36, 190, 170"); },
       "skin.ini:2: DORV_DIM 25010 (12, 36, 190, 170): got top 36, expected 37 or more"},
      {"text area left at the paper's edge",
       [&](Folder &, std::string &ini) { SetValue(ini, "text area", RectLine(textLeft, 49, 190, 170)); }, ""},
      {"text area left past the paper's edge",
       [&](Folder &, std::string &ini) { SetValue(ini, "text area", RectLine(textLeft - 1, 49, 190, 170)); },
       "skin.ini:2: DORV_DIM 25010 (" + RectLine(textLeft - 1, 49, 190, 170) + "): "},
      // The button strip: exactly 146 x 14, inside the note, its bottom
      // 180 or more.
      {"strip 147 wide", [](Folder &, std::string &ini) { SetValue(ini, "button strip", "50, 184, 197, 198"); },
       button + "50, 184, 197, 198): got 147 x 14, expected 146 x 14"},
      {"strip 145 wide", [](Folder &, std::string &ini) { SetValue(ini, "button strip", "50, 184, 195, 198"); },
       "got 145 x 14, expected 146 x 14"},
      {"strip 15 high", [](Folder &, std::string &ini) { SetValue(ini, "button strip", "50, 184, 196, 199"); },
       "got 146 x 15, expected 146 x 14"},
      {"strip at the note's right and bottom edges",
       [](Folder &, std::string &ini) { SetValue(ini, "button strip", "54, 186, 200, 200"); }, ""},
      {"strip one past the note's right edge",
       [](Folder &, std::string &ini) { SetValue(ini, "button strip", "55, 186, 201, 200"); },
       button + "55, 186, 201, 200): not inside the note image"},
      {"strip one past the note's bottom edge",
       [](Folder &, std::string &ini) { SetValue(ini, "button strip", "54, 187, 200, 201"); },
       button + "54, 187, 200, 201): not inside the note image"},
      {"strip bottom 180",
       [&](Folder &, std::string &ini) {
         // Rows 166 to 179, the same ones that were searched for this left side above.
         SetValue(ini, "button strip", RectLine(stripLeft, 166, stripLeft + 146, 180));
       },
       ""},
      {"strip bottom 179",
       [&](Folder &, std::string &ini) {
         // One row higher and still 14 high, so the strip keeps its size and crosses the limit on
         // its bottom alone.
         SetValue(ini, "button strip", RectLine(stripLeft, 165, stripLeft + 146, 179));
       },
       "got bottom 179, expected 180 or more"},
      // The glyph area: exactly 26 x 12, right of the pin area.
      {"glyph area 27 wide", [](Folder &, std::string &ini) { SetValue(ini, "glyph area", "158, 15, 185, 27"); },
       "skin.ini:12: DORV_DIM 25019 (158, 15, 185, 27): got 27 x 12, expected 26 x 12"},
      {"glyph area 11 high", [](Folder &, std::string &ini) { SetValue(ini, "glyph area", "158, 15, 184, 26"); },
       "got 26 x 11, expected 26 x 12"},
      {"glyph area left at the pin's right",
       [](Folder &, std::string &ini) { SetValue(ini, "glyph area", "156, 15, 182, 27"); }, ""},
      {"glyph area left one short of the pin's right",
       [](Folder &, std::string &ini) { SetValue(ini, "glyph area", "155, 15, 181, 27"); },
       "got left 155, expected 156 or more"},
      // Values fixed by the host.
      {"icon count 8", [](Folder &, std::string &ini) { SetValue(ini, "icon count", "8"); },
       "skin.ini:13: DORV_DIM 25022: got 8 icons, expected 7 (fixed by the host"},
      {"icon count 6",
       [](Folder &, std::string &ini) { SetValue(ini, "icon count", "6"); }, "got 6 icons, expected 7"},
      {"key colour red 254", [](Folder &, std::string &ini) { SetValue(ini, "key colour", "254, 0, 255"); },
       "skin.ini:15: SKN_MASK 25016: got 0x00FF00FE"},
      {"key colour blue 254", [](Folder &, std::string &ini) { SetValue(ini, "key colour", "255, 0, 254"); },
       "SKN_MASK 25016: got 0x00FE00FF"},
      // The credit: 127 characters at most.
      {"a credit of 127 characters",
       [](Folder &, std::string &ini) { SetValue(ini, "credit", std::string(127, 'x')); }, ""},
      {"a credit of 128 characters", [](Folder &, std::string &ini) { SetValue(ini, "credit", std::string(128, 'x')); },
       "skin.ini:14: 'credit': got 128 characters, expected at most 127"},
  };
  // The table above only stores functions that use stripLeft; none has run yet, so checking here
  // is in time.
  ASSERT_GE(stripLeft, 0) << "no place for the strip with its bottom at 180";
  // One stage for all rows: where files are staged, they pile up and are removed together at the
  // end of the test.
  TestStage stage;
  for (const Side &side : sides) {
    SCOPED_TRACE(side.name);
    Folder folder = artwork;
    std::string ini = kArtworkIni;
    side.change(folder, ini);
    folder.files["skin.ini"] = Text(ini);
    FolderFiles files;
    files.files = folder.files;
    PackOutcome outcome;
    bool packed = PackSkin(files, templateBytes, "brevane.dll", stage.Runner(), outcome);
    // The taken side ends here. A refusal would print all its problems, which shows which rule
    // drew its limit too tight.
    if (side.refused.empty()) {
      EXPECT_TRUE(packed) << outcome.error << Joined(outcome.problems);
      continue;
    }
    EXPECT_FALSE(packed);
    bool found = false;
    for (const Finding &f : outcome.problems) found = found || FindingText(f).find(side.refused) != std::string::npos;
    EXPECT_TRUE(found) << "no problem says \"" << side.refused << "\"; got:" << Joined(outcome.problems) << "\n"
                       << outcome.error;
    // Run on each refused row, so these two checks see findings of nearly every kind the rules can
    // give without a table of their own.
    ExpectEachValuesRuleIsItsOwn(outcome.problems);
    ExpectNoLabelInTheMessage(outcome.problems);
    // A cut or damaged stream is said once, not as pixels it never held.
    if (side.refused.find("the image data") != std::string::npos) {
      EXPECT_EQ(outcome.problems.Total(), 1u) << Joined(outcome.problems);
    }
  }
}

// A suggested value is made only once it is tried and passes: not when it
// would break another value, and not when the paper to try it on is itself
// wrong. Each fault beside a control that gets its suggestion.
TEST_F(PackTest, ASuggestionIsMadeOnlyWhenItsTrialPasses) {
  Image note = ImagesOf(templatePath)[kNoteImageId];
  // Paints the red, green and blue of the first pixel and leaves its alpha. The corner is then no
  // longer key colour, which makes the note itself faulty.
  std::copy_n(std::begin({uint8_t(10), uint8_t(10), uint8_t(10)}), 3, note.rgba.begin());  // corner (0, 0)
  const Bytes cornerPainted = EncodeAs(note, 2, 8, 0);
  struct Case {
    const char *what;
    std::function<void(Folder &, std::string &)> change;
    bool dataOnly;  // the library's code not run: the paper read from note.png
    Rule rule;
    bool suggested;
  };
  // Cells 15 high end at 34 and would have to end at 35. With the text area's top at 49 there is
  // room, so the change can be suggested; with its top at 34 the mended cells would reach into it,
  // so it must not be. The glyph area from 158 to 183 is 25 wide where 26 is needed, and its trial
  // needs a sound note.
  const Case kCases[] = {
      {"cells a pixel short", [](Folder &, std::string &ini) { SetCells(ini, 8, 19, 15, 15, 16); }, false,
       Rule::kCellHeight, true},
      {"cells a pixel short, the text area right below them",
       [](Folder &, std::string &ini) {
         SetCells(ini, 8, 19, 15, 15, 16);
         SetValue(ini, "text area", "12, 34, 190, 170");
       },
       false, Rule::kCellHeight, false},
      {"the glyph area a pixel narrow, as data", [](Folder &, std::string &ini) { SetValue(ini, "glyph area", "158, 15, 183, 27"); },
       true, Rule::kGlyphAreaSize, true},
      {"the glyph area a pixel narrow, as data on a note with a painted corner",
       [&](Folder &f, std::string &ini) {
         SetValue(ini, "glyph area", "158, 15, 183, 27");
         f.files["note.png"] = cornerPainted;
       },
       true, Rule::kGlyphAreaSize, false},
  };
  TestStage stage;
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.what);
    Folder folder = artwork;
    std::string ini = kArtworkIni;
    c.change(folder, ini);
    folder.files["skin.ini"] = Text(ini);
    FolderFiles files;
    files.files = folder.files;
    PackOutcome outcome;
    // A runner built from a null pointer has no means of running the library's code, so PackSkin
    // works from the data alone. Each case is refused either way; what differs is whether the
    // finding brings a suggestion.
    EXPECT_FALSE(PackSkin(files, templateBytes, "brevane.dll", c.dataOnly ? PackRunner(nullptr) : stage.Runner(), outcome));
    const Finding *found = nullptr;
    // Takes the first finding under the rule, since seven cells of the wrong height may well bring
    // more than one.
    for (const Finding &f : outcome.problems)
      if (f.rule == c.rule && !found) found = &f;
    ASSERT_NE(found, nullptr) << Joined(outcome.problems);
    EXPECT_EQ(found->hasSuggestion, c.suggested) << Joined(outcome.problems);
  }
}

// kImageFileLimit read from disk: a note.png of exactly that size (the
// artwork with a private chunk of padding) packs; one byte more is not read.
TEST_F(PackTest, AnImageFileAtTheReadLimitPacksAndOneByteMoreIsRefused) {
  // Refers to the fixture's note, which stays unchanged: each round pads its own copy of the
  // folder.
  const Bytes &note = artwork.files["note.png"];
  for (size_t extra : {size_t(0), size_t(1)}) {
    SCOPED_TRACE(extra);
    // The 12 bytes are the added chunk's length, type and CRC. With them the file comes to exactly
    // the limit plus `extra`, which is checked below before anything is packed. The lower-case
    // first letter of the chunk's type marks it as ancillary, so a decoder may pass over it.
    size_t padding = kImageFileLimit + extra - note.size() - 12;
    Folder folder = artwork;
    Bytes padded(note.begin(), note.begin() + 33);  // signature and IHDR
    PngBuilder chunk;
    chunk.Chunk("prVt", Bytes(padding, 0));
    padded.insert(padded.end(), chunk.bytes.begin(), chunk.bytes.end());
    padded.insert(padded.end(), note.begin() + 33, note.end());
    ASSERT_EQ(padded.size(), kImageFileLimit + extra);
    folder.files["note.png"] = padded;
    std::string dir = WriteFolder(folder), output = TempPath("skin") + ".dll";
    PackOutcome outcome;
    bool packed = Pack(dir, output, outcome);
    EXPECT_EQ(packed, extra == 0) << outcome.error << Joined(outcome.problems);
    if (extra) {
      // Compares the whole text and so allows no second problem: a file that was not read must not
      // also be reported as a damaged image.
      EXPECT_EQ(Joined(outcome.problems), "\n  note.png: cannot read the file: larger than 16777216 bytes");
    }
    remove(output.c_str());
    RemoveFolder(dir);
  }
}

// The folder here is a good one, so the refusal can only come from the template. It is reported in
// `error` and not among the problems, which are about the folder.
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

// The arguments are taken by value because a command gets pointers it may write through, and they
// have to live until it returns. The first argument stands at argv[0]: there is no program name in
// front, and no null pointer behind the last.
int RunCommand(int (*command)(int, char **), std::vector<std::string> args) {
  std::vector<char *> argv;
  for (std::string &a : args) argv.push_back(&a[0]);
  return command(int(argv.size()), argv.data());
}

// Checks that wait on a failed record are named as not run, in the outcome
// and, after the problems, in what the command prints.
TEST_F(PackTest, PackSaysWhichChecksItCouldNotRun) {
  // The key colour with green 1 in place of 0 makes the SKN_MASK record fail, and the checks on
  // the images' key colour and on the paper cannot be judged without it.
  std::string ini = kArtworkIni;
  ini.replace(ini.find("255, 0, 255"), 11, "255, 1, 255");
  artwork.files["skin.ini"] = Text(ini);
  std::string dir = WriteFolder(artwork), output = TempPath("noted") + ".dll";
  PackOutcome outcome;
  EXPECT_FALSE(Pack(dir, output, outcome));
  const std::string note = "the images' key colour and the layout against the paper not checked until SKN_MASK";
  EXPECT_NE(Joined(outcome.notes).find(note), std::string::npos) << Joined(outcome.notes);
  // The notes as text and the findings behind them must match in number, so that a caller who
  // reads only one of the lists misses nothing.
  ASSERT_EQ(outcome.unchecked.size(), outcome.notes.size());
  for (const Finding &f : outcome.unchecked) EXPECT_EQ(f.rule, Rule::kNotChecked) << f.message;

  testing::internal::CaptureStdout();
  int status = RunCommand(RunPack, {dir, "-o", output, "--template", templatePath});
  std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(status, 1);
  // The line feed before "note: " makes sure that the note starts a line of its own. Both places
  // must be found before they are compared, as a missing one would be the largest number there is
  // and could pass for a late one.
  size_t problem = printed.find("SKN_MASK 25016: got"), noted = printed.find("\nnote: " + note);
  EXPECT_NE(problem, std::string::npos) << printed;
  EXPECT_NE(noted, std::string::npos) << printed;
  EXPECT_LT(problem, noted) << printed;
  EXPECT_FALSE(Exists(output));
  RemoveFolder(dir);
}

// 2 is for arguments the command cannot work with, 1 for work that failed, 0 for success. The row
// that succeeds stands last, and it is the one that makes the output looked for after the loop.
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

// Sets the whole mode or attribute, not one bit of it. The result is not looked at, since the test
// also calls this for outputs that do not exist.
void MakeReadOnly(const std::string &path, bool readOnly) {
#ifdef _WIN32
  SetFileAttributesA(path.c_str(), readOnly ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL);
#else
  chmod(path.c_str(), readOnly ? 0444 : 0644);
#endif
}

// A row's set-up may point the request elsewhere, while the checks afterwards still look at
// skin.dll in the fresh folder. Where the output was redirected or could not be made, `left` is
// therefore empty.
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
         // Spells the template's path with "/./" in it: other text, same file. Comparing the two
         // paths as strings would not notice that the output is an input.
         size_t slash = templatePath.find_last_of("/\\");
         r.output = templatePath.substr(0, slash) + "/./" + templatePath.substr(slash + 1);
       },
       "an input of pack",
       {}},
      {"a read-only output",
       [&](PackRequest &r, const std::string &) {
         // An ASSERT in here ends only this function and not the test, which goes on to its own
         // checks.
         ASSERT_TRUE(WriteWholeFile(r.output, before));
         MakeReadOnly(r.output, true);
       },
       "is read-only", {"skin.dll"}},
      {"a full disk",
       [&](PackRequest &r, const std::string &) {
         ASSERT_TRUE(WriteWholeFile(r.output, before));
         // Armed after the old file has been written, so the write that fails is pack's own and
         // not the one that prepares the test.
         FailFileWriteAt(1);
       },
       "skin.dll: No space left on device", {"skin.dll"}},
      {"the final move over the output fails",
       [&](PackRequest &r, const std::string &) {
         ASSERT_TRUE(WriteWholeFile(r.output, before));
         FailFileMoveAt(1);
       },
       "skin.dll: Permission denied", {"skin.dll"}},
      {"the output's folder does not exist",
       [](PackRequest &r, const std::string &outDir) { r.output = outDir + "/none/skin.dll"; },
       "none/skin.dll: No such file or directory", {}},
      {"a user's own skin.dll.partial and .skin.dll.tmp stay as they are",
       [&](PackRequest &, const std::string &outDir) {
         // Names a program might choose for its temporaries. They belong to the user here and must
         // come through with their content.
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
         // The link's target is a bare name, which the system looks up from the link's own folder,
         // so it leads to the target.dll beside it.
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
    // Both hooks are switched off before anything is checked or cleaned up. They outlast the call
    // they were set for, and one still armed could strike in the next row's set-up.
    FailFileWriteAt(0);
    FailFileMoveAt(0);
    EXPECT_EQ(written, c.error == nullptr) << outcome.error << Joined(outcome.problems);
    if (c.error) {
      EXPECT_NE(outcome.error.find(c.error), std::string::npos) << outcome.error;
      // The message has to name the file the user asked for; a temporary's name would mean nothing
      // to them and is gone by then.
      EXPECT_EQ(outcome.error.find(".tmp"), std::string::npos) << "names the temporary file";
    }
    EXPECT_EQ(NamesIn(outDir), c.left);
    Bytes output = ReadAll(outDir + "/skin.dll");
    if (written) {
      // 19 is the four images and the 15 values of skin.ini, so a library cut short or left half
      // filled is noticed.
      EXPECT_EQ(ParsePeImage(output.data(), output.size()).resources.size(), 19u);
    } else if (!c.left.empty()) {
      // A failed pack leaves the older skin in place. In the symbolic link's row the read goes
      // through the link to target.dll, which must be unchanged too.
      EXPECT_EQ(output, before);
    }
    for (const char *other : {"/skin.dll.partial", "/.skin.dll.tmp", "/target.dll"}) {
      if (Exists(outDir + other)) {
        EXPECT_EQ(ReadAll(outDir + other), before) << other;
      }
    }
    // Checked after every row, and needed most for the one whose output is this very image.
    EXPECT_EQ(ReadAll(dir + "/note.png"), artwork.files["note.png"]);
    // Windows does not delete a file marked read-only, so the mark has to go before the folder is
    // cleared.
    MakeReadOnly(outDir + "/skin.dll", false);
    RemoveFolder(outDir);
  }
  EXPECT_EQ(ReadAll(templatePath), templateBytes);
  RemoveFolder(dir);
}

// The temporaries beside an output have short names of their own, so that
// pack and unpack take any name the file system takes.
TEST_F(PackTest, AnOutputNamedAtTheFileSystemsLimitIsWritten) {
  std::string dir = WriteFolder(artwork);
  // File names commonly end at 255 characters. The library's name includes ".dll", so 251 letters
  // precede it at the limit. At 256 both commands must fail and leave the output's folder empty.
  const struct {
    size_t length;
    bool taken;
  } cases[] = {{255, true}, {256, false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.length);
    std::string outDir = TempPath("long");
    ASSERT_TRUE(MakeDirectory(outDir));
    std::string library = std::string(c.length - 4, 'n') + ".dll", folder = std::string(c.length, 'f');
    PackRequest pack{dir, outDir + "/" + library, templatePath};
    PackOutcome packed;
    LibraryKind kind;
    EXPECT_EQ(PackFolderToFile(pack, packed, kind), c.taken) << packed.error << Joined(packed.problems);
    std::vector<std::string> left;
    if (c.taken) left = {library};
#ifndef _WIN32
    // On Windows a path of more than MAX_PATH in all cannot be listed, so a
    // folder of 255 characters is not much use there.
    UnpackRequest unpack{templatePath, outDir + "/" + folder};
    UnpackOutcome unpacked;
    EXPECT_EQ(UnpackToFolder(unpack, unpacked), c.taken) << Joined(unpacked.problems);
    if (c.taken) {
      EXPECT_EQ(NamesIn(outDir + "/" + folder).size(), 5u);
      // Goes in front because NamesIn sorts: the folder's name is made of the letter f and the
      // library's of the letter n.
      left.insert(left.begin(), folder);
    }
#endif
    EXPECT_EQ(NamesIn(outDir), left);
#ifndef _WIN32
    RemoveFolder(outDir + "/" + folder);
#endif
    RemoveFolder(outDir);
  }
  RemoveFolder(dir);
}

TEST_F(PackTest, AnInputThatCannotBeReadIsReportedWithTheSystemsReason) {
  Folder folder = artwork;
  folder.files.erase("note.png");
  std::string dir = WriteFolder(folder), output = TempPath("unread") + ".dll";
  // A folder in the image's place gives a read that fails for a reason of the system's own, and
  // one that does not depend on the rights of the user who runs the tests.
  ASSERT_TRUE(MakeDirectory(dir + "/note.png"));  // there, but no file to read
  PackOutcome outcome;
  EXPECT_FALSE(Pack(dir, output, outcome));
  std::string all = Joined(outcome.problems);
  size_t at = all.find("note.png: cannot read the file: ");
  ASSERT_NE(at, std::string::npos) << all;
  // 32 is the length of "note.png: cannot read the file: ", so the rest of that line is the
  // reason. "not in the folder" is excluded because the name is in the folder; it only cannot be
  // read.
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
  // Nothing ever opens this FIFO for writing, so an ordinary open for reading would wait for good.
  // That the test ends at all is part of what it shows.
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
  // 0640 is unlike what a new file usually gets, so a replacement that did not take over the old
  // file's mode would show.
  ASSERT_EQ(chmod(output.c_str(), 0640), 0);
  PackOutcome outcome;
  ASSERT_TRUE(Pack(dir, output, outcome)) << outcome.error;
  struct stat info;
  ASSERT_EQ(stat(output.c_str(), &info), 0);
  // The mask keeps the permission bits, with set-user-id and its like, and drops the bits that
  // tell the type of file.
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  remove(output.c_str());
  RemoveFolder(dir);
}
#endif

// An empty `left` says more than that the target is empty: the target must not exist at all
// afterwards.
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
  // Index 3 puts mine.txt between icons.png and note.png, where the sorted listing will have it.
  withMine.insert(withMine.begin() + 3, "mine.txt");
  const Bytes mine = Text("the author's notes");
  // Two files with the author's text: mine.txt, which is no part of a skin and has to survive
  // every case, and skin.ini, which a forced unpack may replace, but only if it succeeds as a
  // whole.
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
         // The files are made first and the hook is set last, so that the count starts with the
         // moves that unpack makes.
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
    // Looks one level up: neither the temporary folder nor the old one moved aside may be left
    // beside the target, whichever step failed.
    EXPECT_EQ(NamesIn(parent), targetThere ? std::vector<std::string>{"skin"} : std::vector<std::string>{});
    if (targetThere) {
      EXPECT_EQ(NamesIn(target), c.left);
    }
    if (Exists(target + "/mine.txt")) {
      EXPECT_EQ(ReadAll(target + "/mine.txt"), mine);
    }
    // After success the skin's files must be the new ones; after a failure a skin.ini that is
    // there must still hold the author's text. Together with the listing this shows that old and
    // new files are not mixed.
    if (written) {
      EXPECT_EQ(ReadAll(target + "/note.png"), artwork.files["note.png"]);
    } else if (Exists(target + "/skin.ini")) {
      EXPECT_EQ(ReadAll(target + "/skin.ini"), mine);
    }
    // The target goes first, as its parent can be removed only when nothing is left in it.
    RemoveFolder(target);
    RemoveFolder(parent);
  }
}

#ifndef _WIN32
TEST_F(PackTest, UnpackIntoASymbolicLinkIsRefusedAndNamesIt) {
  std::string folder = TempPath("real"), link = TempPath("link");
  ASSERT_TRUE(MakeDirectory(folder));
  ASSERT_EQ(symlink(folder.c_str(), link.c_str()), 0);
  // --force allows a folder that has files in it, but not a link: the refusal must be the same
  // with and without it.
  for (bool force : {false, true}) {
    UnpackRequest request{templatePath, link, force};
    UnpackOutcome outcome;
    EXPECT_FALSE(UnpackToFolder(request, outcome));
    EXPECT_NE(Joined(outcome.problems).find(link + " is a symbolic link; name the folder itself"), std::string::npos)
        << Joined(outcome.problems);
    // The folder behind the link stays empty and the link stays a link, so unpack has neither
    // written through it nor put a folder in its place.
    EXPECT_EQ(NamesIn(folder), std::vector<std::string>{});
    EXPECT_EQ(KindOfPath(link), PathKind::kLink);
  }
  remove(link.c_str());
  RemoveEmptyDirectory(folder);
}

// The pipe's writing end, kept here because the hook is a plain function and takes no arguments.
// It is set only in the child after the fork; in the test's own process it stays -1.
int heldPipe = -1;

// In the child: tells the test that a temporary is made, then waits for
// the signal that ends the child.
void TellAndWait() {
  char byte = 1;
  // _exit and not exit: the child is a copy of the test program, and a normal exit would also
  // write out its copy of the buffered output and run its exit handlers.
  if (write(heldPipe, &byte, 1) != 1) _exit(3);
  // pause returns when a signal's handler returns, so it is called again and again; the child must
  // not go on to finish its write.
  for (;;) pause();
}

// Each case stops a child at a known moment and not after some time: the hook runs before a file
// write, reports through the pipe and holds the child there. The signal then always finds a
// temporary that has to be cleared away.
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
      // Set after the fork, so only the child is held; the parent's own writes go on as usual.
      CallBeforeFileWrite(TellAndWait);
      c.run(outDir);
      _exit(4);  // not reached: the hook waits for the signal
    }
    // The parent must give up its copy of the writing end. Otherwise, if the child died without
    // reporting, the read below would never see the end of the pipe and would wait for good.
    close(fds[1]);
    char byte = 0;
    bool held = read(fds[0], &byte, 1) == 1;
    close(fds[0]);
    if (held) {
      EXPECT_EQ(NamesIn(outDir).size(), 1u);  // the temporary, there to be removed
      kill(child, c.signal);
    }
    int status = 0;
    // The child is collected before `held` is asserted, so that a failing case does not leave it
    // behind as a zombie.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(held) << "the child ended without making a temporary, status " << status;
    // The child must have died of the signal itself and not of an exit status, so that whoever
    // started the command, a shell for instance, can see that it was interrupted.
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
  // 8001 to 8121 makes 121 pictures. All the names have four digits, so their order as text is
  // their order as numbers, and the first and the last name show the range.
  ASSERT_EQ(names.size(), 121u);
  EXPECT_EQ(names.front(), "8001.png");
  EXPECT_EQ(names.back(), "8121.png");
  // The default template of an emoticon folder is the built smileys.dll;
  // the headers and padding come from it, the pixels from the folder.
  std::string output = TempPath("emoticons") + ".dll";
  PackOutcome outcome;
  LibraryKind kind;
  // With no template given, the kind of folder decides which one is used, so this also tests that
  // the pictures are recognised as emoticons.
  ASSERT_TRUE(PackFolderToFile({dir, output, ""}, outcome, kind)) << outcome.error << Joined(outcome.problems);
  EXPECT_EQ(kind, LibraryKind::kEmoticons);
  // The whole file must be the same, not only its pictures, which goes further than the round trip
  // of a skin does.
  EXPECT_TRUE(ReadAll(output) == library);
  EXPECT_TRUE(outcome.notes.empty()) << Joined(outcome.notes);

  // Numbered pictures beyond the set and stray files are passed over, and
  // each kind of them is named once.
  for (const char *stray : {"8000.png", "8122.png", "Thumbs.db"})
    ASSERT_TRUE(WriteWholeFile(dir + "/" + stray, artwork.files["glyphs.png"]));
  // A new outcome, so that the notes compared below come from this run alone.
  outcome = PackOutcome();
  ASSERT_TRUE(PackFolderToFile({dir, output, ""}, outcome, kind)) << outcome.error << Joined(outcome.problems);
  std::vector<std::string> notes = outcome.notes;
  // Sorted because the order in which the two kinds of note come is not what is tested.
  std::sort(notes.begin(), notes.end());
  EXPECT_EQ(notes, (std::vector<std::string>{
                       "ignored 1 file: Thumbs.db (an emoticon folder holds 8001.png to 8121.png)",
                       "ignored 2 files: 8000.png, 8122.png (the pictures of an emoticon library are 8001.png to "
                       "8121.png)"}));
  EXPECT_TRUE(ReadAll(output) == library);
  for (const char *stray : {"8000.png", "8122.png", "Thumbs.db"}) remove((dir + "/" + stray).c_str());

  // A picture of the wrong size, or one that comes near the key colour,
  // names its file.
  ASSERT_TRUE(WriteWholeFile(dir + "/8050.png", artwork.files["glyphs.png"]));
  Image nearKey;
  // A picture of 18 x 18, filled with 255 and then with green set to 0, which is the key colour
  // throughout. Pixel (9, 9) gets green 20, hexadecimal 14, hence FF14FF in the message.
  nearKey.width = nearKey.height = 18;
  nearKey.rgba.assign(18 * 18 * 4, 255);
  for (size_t i = 0; i < nearKey.rgba.size(); i += 4) nearKey.rgba[i + 1] = 0;  // key colour
  nearKey.rgba[(18 * 9 + 9) * 4 + 1] = 20;
  ASSERT_TRUE(WriteWholeFile(dir + "/8051.png", EncodeAs(nearKey, 2, 8, 0)));
  // Its stream stopped in the final block: the DLL's decoder would go on
  // with zero bits, pack does not.
  ASSERT_TRUE(WriteWholeFile(dir + "/8052.png", Rechunked(ReadAll(dir + "/8052.png"), nullptr, [](Bytes &z) {
                z.resize(z.size() * 6 / 10);
              })));
  outcome = PackOutcome();
  EXPECT_FALSE(PackFolderToFile({dir, output, ""}, outcome, kind));
  std::string all = Joined(outcome.problems);
  EXPECT_NE(all.find("8052.png: the image data is cut short: the stream stops before its final block ends"),
            std::string::npos)
      << all;
  EXPECT_NE(all.find("8050.png: got 26 x 12 pixels, expected 18 x 18"), std::string::npos) << all;
  EXPECT_NE(all.find("8051.png: BITMAP 8051: near the key colour at (9, 9): got FF14FF"), std::string::npos)
      << all;
  // The output still holds the library from the pack before: the refused one has not touched it.
  EXPECT_TRUE(ReadAll(output) == library);
  // The same cut picture as a replacement of one emoticon: refused with the
  // same words, about the author's file, found by the data checks alone.
  PackOutcome replaced;
  // No folder is involved here. The file's name is passed in only to be named in the message, and
  // the runner without library code shows that the check on the stream needs none.
  EXPECT_FALSE(ReplaceEmoticon("smileys.dll", library, 8052, ReadAll(dir + "/8052.png"), "", "face.png",
                               PackRunner(nullptr), replaced));
  EXPECT_EQ(Joined(replaced.problems),
            "\n  face.png: the image data is cut short: the stream stops before its final block ends");
  // A picture replaces the first and the last emoticon, and no id past either.
  for (uint16_t id : {kFirstEmoticon - 1, kFirstEmoticon + 0, kLastEmoticon + 0, kLastEmoticon + 1}) {
    SCOPED_TRACE(id);
    bool inRange = id >= kFirstEmoticon && id <= kLastEmoticon;
    replaced = PackOutcome();
    // The ids just outside the range, 8000 and 8122, are given a good picture, that of 8001, so
    // that nothing but the id can be the reason for the refusal.
    const std::string picture = dir + "/" + std::to_string(inRange ? id : kFirstEmoticon) + ".png";
    EXPECT_EQ(ReplaceEmoticon("smileys.dll", library, uint16_t(id), ReadAll(picture), "", "face.png",
                              PackRunner(nullptr), replaced),
              inRange)
        << replaced.error << Joined(replaced.problems);
    EXPECT_EQ(replaced.error.empty(), inRange) << replaced.error;
  }
  remove(output.c_str());
  RemoveFolder(dir);
}

// An emoticon template whose bitmap ids are out of order: the loader,
// which searches by halves, would miss some, so pack cannot judge the
// template and refuses it before any output; the template's own order is
// never what pack writes.
TEST_F(PackTest, AnEmoticonTemplateWithItsBitmapsOutOfOrderIsRefused) {
  std::string smileys = BuiltLibrary("smileys.dll"), dir = TempPath("emoticons");
  Bytes library = ReadAll(smileys);
  if (library.empty()) GTEST_SKIP() << "no Windows build of smileys.dll";
  UnpackOutcome unpacked;
  ASSERT_TRUE(UnpackToFolder({smileys, dir}, unpacked)) << Joined(unpacked.problems);
  PeImage image = ParsePeImage(library.data(), library.size());
  ASSERT_TRUE(image.valid) << image.error;
  // The BITMAP names table: the data entries of 8001 and 8002 traded in it
  // would only swap pictures; their ids traded break the order.
  auto le32 = [&](size_t at) {
    // Reads four bytes, lowest first, at an offset in the file.
    return uint32_t(library[at]) | uint32_t(library[at + 1]) << 8 | uint32_t(library[at + 2]) << 16 |
           uint32_t(library[at + 3]) << 24;
  };
  // The resource tree starts at the beginning of .rsrc, and offsets within it count from there.
  // Both variables are offsets in the file, with 0 for "not found".
  size_t root = 0, names = 0;
  for (const PeSection &s : image.sections)
    if (s.name == ".rsrc") root = s.rawOffset;
  // Byte 14 of a directory table is the low byte of its count of numbered entries, and the entries
  // of 8 bytes, id then offset, follow at 16. Type 2 is BITMAP. The high bit of the offset only
  // says that it leads to another table, so it is taken off. This relies on the root having no
  // named entries, which would come first.
  for (size_t i = 0; i < size_t(library[root + 14]) && !names; ++i)
    if (le32(root + 16 + 8 * i) == 2) names = root + (le32(root + 20 + 8 * i) & ~kPeResourceHighBit);
  ASSERT_NE(names, 0u);
  ASSERT_EQ(le32(names + 16), 8001u);
  // Trades the ids of the first two entries, at 16 and 24 in the table, and leaves their offsets
  // at 20 and 28 alone. The table then starts with 8002 and 8001. The line above has made sure
  // that this is the right table.
  std::swap_ranges(&library[names + 16], &library[names + 20], &library[names + 24]);
  std::string crafted = TempPath("unsorted") + ".dll", output = TempPath("out") + ".dll";
  ASSERT_TRUE(WriteWholeFile(crafted, library));
  PackOutcome outcome;
  LibraryKind kind;
  EXPECT_FALSE(PackFolderToFile({dir, output, crafted}, outcome, kind));
  EXPECT_NE(outcome.error.find("damaged resource directory: the table at 0x"), std::string::npos) << outcome.error;
  EXPECT_NE(outcome.error.find(" holds 8001 after 8002, expected named entries ascending, then ids ascending"),
            std::string::npos)
      << outcome.error;
  EXPECT_FALSE(Exists(output));
  remove(crafted.c_str());
  RemoveFolder(dir);
}

TEST_F(PackTest, ASkinFolderNamesThePicturesAndFilesItPassesOver) {
  Folder folder = artwork;
  // The pictures are not even PNG files: the pack must succeed all the same, which shows that
  // files passed over are not read as images.
  for (uint16_t id = 8001; id <= 8121; ++id) folder.files[std::to_string(id) + ".png"] = Text("a picture");
#ifdef _WIN32
  const std::string stray = "readme.txt", shown = stray;
#else
  // A control character in a file's name must reach the note in a form that can be printed, so it
  // is expected as a backslash, x and two digits.
  const std::string stray = "read\x01me.txt", shown = "read\\x01me.txt";  // a name is outside bytes too
#endif
  folder.files[stray] = Text("hello");
  std::string dir = WriteFolder(folder), output = TempPath("skin") + ".dll";
  PackOutcome outcome;
  ASSERT_TRUE(Pack(dir, output, outcome)) << outcome.error << Joined(outcome.problems);
  // Takes the first two notes at most. The minimum keeps the range inside a list that came out
  // shorter, which the comparison then reports.
  std::vector<std::string> notes(outcome.notes.begin(),
                                 outcome.notes.begin() + std::min<size_t>(2, outcome.notes.size()));
  EXPECT_EQ(notes, (std::vector<std::string>{
                       "ignored 121 files: 8001.png, 8002.png, 8003.png and 118 more (emoticon pictures beside a "
                       "skin's files: the folder packs as a skin)",
                       "ignored 1 file: " + shown +
                           " (a skin folder holds note.png, icons.png, glyphs.png, buttons.png and skin.ini)"}));
  remove(output.c_str());
  RemoveFolder(dir);
}

TEST_F(PackTest, PreviewOfAFolderDrawsItAsTheLibraryWouldAndFailsWithItsChecks) {
  std::string dir = WriteFolder(artwork);
  std::string fromFolder = TempPath("folder") + ".png", fromLibrary = TempPath("library") + ".png";
  // The run with the overlay only has to succeed. The third run writes the same file again without
  // it, and that is the one compared with the library's picture.
  EXPECT_EQ(RunCommand(RunPreview, {dir, "-o", fromFolder, "--overlay"}), 0);
  EXPECT_EQ(RunCommand(RunPreview, {templatePath, "-o", fromLibrary}), 0);
  EXPECT_EQ(RunCommand(RunPreview, {dir, "-o", fromFolder}), 0);
  EXPECT_TRUE(ReadAll(fromFolder) == ReadAll(fromLibrary));

  // A cell off the paper: drawn all the same, with status 1.
  std::string ini = kArtworkIni;
  ini.replace(ini.find("cell 1 = 8, 19"), 14, "cell 1 = 0, 0");
  ASSERT_TRUE(WriteWholeFile(dir + "/skin.ini", Text(ini)));
  // The picture from before is removed first, so that finding the file afterwards proves that the
  // failing folder was drawn too.
  remove(fromFolder.c_str());
  EXPECT_EQ(RunCommand(RunPreview, {dir, "-o", fromFolder, "--overlay"}), 1);
  EXPECT_TRUE(Exists(fromFolder));
  remove(fromFolder.c_str());
  remove(fromLibrary.c_str());
  RemoveFolder(dir);
}

// Records may hold any 32-bit values, whichever way round: the canvas is
// bounded by every corner, so no sum of them overflows (UBSan stops the
// test if one does), and the bound is 4096 pixels a side.
TEST(Preview, RectanglesAtTheIntegerLimitsAreRefusedAndTheSpanBoundHolds) {
  // The parts are put together by hand, with no library and no folder, so the rectangles can hold
  // numbers that the other checks would have stopped. The note is 200 x 200 and always counts
  // towards the canvas: from -3896 to its right side at 200 makes 4096.
  SkinParts parts;
  parts.name = "skin";
  Image &note = parts.images[25000];
  note.width = note.height = 200;
  note.bitCount = 24;
  note.rgba.assign(200 * 200 * 4, 255);
  const struct {
    RECT rect;
    bool taken;
  } cases[] = {
      {{INT32_MAX, INT32_MAX, 0, 0}, false},
      {{INT32_MIN, INT32_MIN, 0, 0}, false},
      {{0, 0, INT32_MIN, INT32_MIN}, false},
      {{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, false},
      {{-3896, 0, 0, 10}, true},   // 4096 wide with the note
      {{-3897, 0, 0, 10}, false},  // 4097
      {{0, 4096, 10, 0}, true},    // inverted, 4096 high
      {{0, 4097, 10, 0}, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(RectText(c.rect));
    // A cell, the button strip and the glyph area, three places that are drawn from different
    // images. Each must keep to the bound by itself, so all the images are supplied and one
    // rectangle is given at a time.
    for (uint16_t id : {uint16_t(25012), uint16_t(25018), uint16_t(25019)}) {
      SkinParts withRect = parts;
      withRect.rects = {{id, c.rect}};
      for (uint16_t image : {uint16_t(25001), uint16_t(25002), uint16_t(25017)}) withRect.images[image] = note;
      Preview preview;
      std::string error;
      PreviewOptions options;
      options.overlay = true;
      EXPECT_EQ(ComposePreview(withRect, options, preview, error), c.taken) << id;
      // Also checks that a picture that was made leaves no error text.
      EXPECT_EQ(error, c.taken ? "" : "skin: the layout rectangles span more than 4096 pixels");
    }
  }
  // The scaled canvas: 2^26 pixels at the most, refused before anything is
  // drawn. (The side taken, 4096 x 1024 at scale 4, draws 256 MB: too slow
  // for a test under the sanitizers.)
  SkinParts tall = parts;
  // 3896 + 200 = 4096 wide and 1025 high, within the bound on the span. At scale 4 it is 16384 x
  // 4100 = 67174400 pixels, which is 65536 over 2^26, so the second bound is the one that refuses
  // it.
  tall.rects = {{25010, RECT{-3896, 0, 0, 1025}}};
  Preview preview;
  std::string error;
  PreviewOptions options;
  options.scale = 4;
  EXPECT_FALSE(ComposePreview(tall, options, preview, error));
  EXPECT_EQ(error, "skin: the preview at scale 4 would be 16384 x 4100 pixels, more than 67108864 in all; take a "
                   "smaller scale");
}

// Ours and pefile's (tests/pe_headers.py) sums must agree with the header.
TEST(PeChecksum, OfEachBuiltLibraryAndOfTheCodePageStepIsTrue) {
  for (const char *name : {"brevane.dll", "smileys.dll"}) {
    SCOPED_TRACE(name);
    Bytes dll = ReadAll(BuiltLibrary(name));
    // The skip leaves the whole test and not just this round, so a missing first library means
    // that the second is not looked at either.
    if (dll.empty()) GTEST_SKIP() << "no Windows build";
    PeImage image = ParsePeImage(dll.data(), dll.size());
    EXPECT_EQ(image.checksum, PeExpectedChecksum(dll));
    // A header whose checksum was never filled in holds 0, and is told apart here from one with a
    // true sum.
    EXPECT_NE(image.checksum, 0u);
    // The post-link step on a library whose resources have code page 0.
    std::string error;
    // Changes `dll` in place, which is why the image is parsed again: the records must show the
    // new code page, and the checksum must have been made anew for the changed bytes.
    ASSERT_TRUE(PeSetResourceCodePage(dll, 437, error)) << error;
    image = ParsePeImage(dll.data(), dll.size());
    for (const PeResource &r : image.resources) EXPECT_EQ(r.codePage, 437u);
    EXPECT_EQ(image.checksum, PeExpectedChecksum(dll));
  }
}

// Each reader's own count of its work: doubling what the input holds about
// doubles it (n log n for the listing that sorts), so no reader walks its
// input once per part of it. Each input is of the kind that would show a
// walk per chunk, line, bitmap or file.
TEST(ReaderWork, GrowsInProportionToTheInput) {
  // `size` is measured in what the reader walks over, bytes for text and files or the number of
  // records, and `steps` is the reader's own count. Counting in place of timing gives the same
  // result on any machine.
  struct Work {
    size_t size = 0;
    uint64_t steps = 0;
  };
  const struct {
    const char *name;
    double bound;  // how much more than twice the work may grow
    std::function<Work(size_t)> read;
  } readers[] = {
      {"PNG chunks", 1.25,
       [](size_t n) {
         Bytes png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
         // Writes a chunk by hand: length with the highest byte first, type, then zeros for the
         // data and for the four CRC bytes. The CRCs are not true ones, and ReadPngInfo must not
         // treat that as an error.
         auto chunk = [&png](const char *type, size_t length) {
           for (int i = 3; i >= 0; --i) png.push_back(uint8_t(length >> (8 * i)));
           png.insert(png.end(), type, type + 4);
           png.insert(png.end(), length + 4, 0);
         };
         chunk("IHDR", 13);
         // The types take turns and the data is 0 to 2 bytes long, so nearly all of the input is
         // chunk headers and the image data is broken up as often as it can be.
         for (size_t i = 0; i < n; ++i) chunk(i % 2 ? "IDAT" : "tEXt", i % 3);
         chunk("IEND", 0);
         PngFileInfo info = ReadPngInfo(png.data(), png.size());
         EXPECT_TRUE(info.error.empty()) << info.error;
         return Work{png.size(), info.steps};
       }},
      {"skin.ini lines", 1.25,
       [](size_t n) {
         // Seven kinds of line, good and bad, with different line ends, repeated in turn. Names
         // given again and unknown ones are among them, so a reader that searched all earlier
         // lines for each of these would show it.
         const char *kinds[] = {"; a comment\n", "note = 1, 2, 3, 4\n", "nonsense\n", "\r\n", "pin = x\r",
                                "unknown = 5\n", "credit = \"a\\u00E9\"\n"};
         std::string text;
         for (size_t i = 0; i < n; ++i) text += kinds[i % 7];
         SkinIni ini;
         FindingList problems;
         ParseSkinIni(text, ini, problems);
         EXPECT_GT(problems.Total(), n / 7);
         return Work{text.size(), ini.steps};
       }},
      {"bitmaps of a library", 1.4,
       [](size_t n) {
         Library library;
         library.pe.resources.resize(n);
         for (size_t i = 0; i < n; ++i) {
           library.pe.resources[i].type = kTypeBitmap;
           // Ids run downwards from n. The largest n used is 16000, which fits into 16 bits.
           library.pe.resources[i].name.id = uint16_t(n - i);  // the worst order for the sort
         }
         std::vector<const PeResource *> bitmaps;
         std::string error;
         uint64_t steps = 0;
         // Must fail, for there are far more than 121 bitmaps, yet the steps of the listing are
         // counted all the same.
         EXPECT_FALSE(EmoticonBitmaps(library, bitmaps, error, &steps));
         EXPECT_NE(error.find("more than the 121"), std::string::npos) << error;
         return Work{n, steps};
       }},
      {"files of a folder", 1.25,
       [](size_t n) {
         std::vector<std::string> names;
         // One name in three is a stray without an ending, the others are numbered pictures. Both
         // kinds get their one line however many files there are, hence the 2 below.
         for (size_t i = 0; i < n; ++i) names.push_back(i % 3 ? std::to_string(i) + ".png" : "note" + std::to_string(i));
         uint64_t steps = 0;
         std::vector<std::string> lines = IgnoredFolderFiles(names, LibraryKind::kEmoticons, &steps);
         EXPECT_EQ(lines.size(), 2u);
         size_t size = 0;
         for (const std::string &name : names) size += name.size() + 1;
         return Work{size, steps};
       }},
  };
  for (const auto &reader : readers) {
    SCOPED_TRACE(reader.name);
    // Work that grows with the input doubles from 8000 to 16000; a walk per part would make it
    // four times as much. The bound of 1.25 allows up to 2.5 times. The sorted listing needs about
    // 2 x 14 / 13, or 2.15 times, and is allowed 2.8.
    Work small = reader.read(8000), large = reader.read(16000);
    double input = double(large.size) / double(small.size), work = double(large.steps) / double(small.steps);
    EXPECT_GT(small.steps, 0u);
    // Guards the measure itself: if the larger input were not about twice the smaller, the
    // comparison below would say nothing.
    EXPECT_GT(input, 1.9);
    EXPECT_LT(work, reader.bound * input) << small.steps << " steps for " << small.size << ", " << large.steps
                                          << " for " << large.size;
  }
}

}  // namespace

#ifdef BREVANE_SOURCE_DIR
namespace {
// `text` as a paragraph of lines of at most 76 columns, the first after
// `first`, the rest after `rest`.
std::string Wrapped(const std::string &first, const std::string &rest, const std::string &text) {
  // Fills lines word by word. `line` is the one being filled, with its lead already in it, and
  // goes to `out` only when the next word does not fit.
  std::string out, line = first;
  size_t start = 0;
  while (start < text.size()) {
    size_t space = text.find(' ', start);
    std::string word = text.substr(start, space == std::string::npos ? std::string::npos : space - start);
    start = space == std::string::npos ? text.size() : space + 1;
    // A line is empty while it holds nothing but its lead, `first` on the first line and `rest` on
    // the others. The first word then goes in without a space, and without asking for its length:
    // a word longer than 76 gets a line to itself and is not broken.
    bool empty = line.size() == (out.empty() ? first.size() : rest.size());
    if (!empty && line.size() + 1 + word.size() > 76) out += line + "\n", line = rest, empty = true;
    line += (empty ? "" : " ") + word;
  }
  return out + line + "\n";
}

// Markdown shows a backslash only doubled.
std::string Escaped(const std::string &text) {
  std::string out;
  for (char c : text) out += c == '\\' ? std::string("\\\\") : std::string(1, c);
  return out;
}

// The README's list of the rules, from the contract's texts.
std::string RulesMarkdown() {
  // Built from the same tables that pack checks with and takes its messages from, so a rule's
  // words are kept in one place. The order of the tables is the order in the README.
  std::string out = "The images, RCDATA resources of a skin library:\n\n";
  for (const SkinFolderImage &image : kSkinFolderImages)
    out += Wrapped("- ", "  ", "`" + std::string(image.file) + "` (" + std::to_string(image.id) + "): " +
                                   Escaped(image.what) + ".");
  std::string every;
  for (Rule rule : {Rule::kNearKeyColour, Rule::kOpaque, Rule::kConverted})
    every += (every.empty() ? "" : "; ") + std::string(RuleOf(rule).text);
  out += "\n" + Wrapped("", "", "In every image, " + Escaped(every) + ".");
  std::string rects = RuleOf(Rule::kRectForm).text;
  // The list of rules has a fixed number of places, and those not in use hold kNone, which has no
  // text to show.
  for (Rule rule : kEveryRectRules.ids)
    if (rule != Rule::kNone) rects += std::string("; ") + RuleOf(rule).text;
  out += "\n" + Wrapped("", "", "The values of `" + std::string(kSkinIniFile) + "`: " + Escaped(rects) + ".") + "\n";
  for (const SkinFolderValue &value : kSkinFolderValues)
    out += Wrapped("- ", "  ", "`" + std::string(value.name) + "` (" + value.type->ToString() + " " +
                                   std::to_string(value.id) + "): " + Escaped(value.comment) + ".");
  out += "\nEach rule a finding names, by its id:\n\n";
  for (const RuleText &rule : kRules)
    if (rule.rule != Rule::kNone) out += Wrapped("- ", "  ", "`" + std::string(rule.id) + "`: " + Escaped(rule.text) + ".");
  return out;
}
}  // namespace

// The README lists the rules as the contract states them; a change to one
// shows here, with the list as it should now read.
TEST(ContractText, TheReadmeListsTheContractsRules) {
  Bytes readme = ReadAll(std::string(BREVANE_SOURCE_DIR) + "/README.md");
  std::string text(readme.begin(), readme.end());
  const std::string begin = "<!-- rules:", end = "<!-- end of rules -->";
  size_t from = text.find(begin), to = text.find(end);
  ASSERT_NE(from, std::string::npos);
  ASSERT_NE(to, std::string::npos);
  // The rest of the opening marker's line is skipped, as it may hold more text than the marker.
  // What is compared runs from the next line to just before the closing marker, so the list has to
  // end with a line feed.
  from = text.find('\n', from) + 1;
  ASSERT_LE(from, to);
  std::string want = RulesMarkdown();
  EXPECT_EQ(text.substr(from, to - from), want) << "README.md's rules should read:\n" << want;
}
#endif

// A folder's PNG of any size is shown up to kAuthorPngMaxSide a side, and
// one pixel more either way is refused before it is decoded.
TEST(DecodeAuthorPng, TakesAnySizeUpToItsBoundAndNoMore) {
  // The sizes are strips one pixel wide or high, so the bound on a side is reached with little
  // memory. Each direction is tried on its own, since a check of the width alone would pass half
  // of them.
  const uint32_t kSide = kAuthorPngMaxSide;
  const struct {
    uint32_t width, height;
    bool taken;
  } kSizes[] = {{kSide, 1, true}, {1, kSide, true}, {kSide + 1, 1, false}, {1, kSide + 1, false}};
  for (const auto &size : kSizes) {
    SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
    Image image;
    image.width = int(size.width), image.height = int(size.height);
    image.rgba.assign(size_t(size.width) * size.height * 4, 255);
    AuthorPng png;
    std::string problem;
    EXPECT_EQ(DecodeAuthorPng(EncodeAs(image, 2, 8, 0), png, problem), size.taken) << problem;
    // The size is compared as well, so an image that was quietly scaled down to fit would not pass
    // for one taken whole.
    if (size.taken) EXPECT_EQ(std::make_pair(png.width, png.height), std::make_pair(int(size.width), int(size.height)));
    else EXPECT_NE(problem.find("expected at most " + std::to_string(kSide)), std::string::npos) << problem;
  }
}
