// Self-checks: reads the written files back (chunks, CRCs, zlib framing,
// block types, filters, pixels) and tests what each drawing is held to
// beyond the skin contract.
#include "skinart.h"

#include <zlib.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

namespace {

// PNG stores numbers with the high byte first. The casts come before the shifts so that a byte of
// 0x80 or more does not shift into the sign of an int.
uint32_t read32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

const char* blockTypeName(int type) {
    switch (type) {
        case 0: return "stored";
        case 1: return "fixed";
        case 2: return "dynamic";
        default: return "invalid";
    }
}

// Steps zlib's inflate from block boundary to block boundary and reads the
// three header bits of each block at the bit position it reports.
bool inflateByBlocks(const uint8_t* stream, size_t size, std::vector<uint8_t>& out,
                     std::vector<std::string>& blocks, std::string& problem) {
    z_stream zs;
    std::memset(&zs, 0, sizeof zs);
    if (inflateInit(&zs) != Z_OK) {
        problem = "inflateInit failed";
        return false;
    }
    zs.next_in = const_cast<Bytef*>(stream);
    zs.avail_in = uInt(size);
    // Output is limited to 1 MiB. A stream that needs more, like one cut short, leaves inflate
    // unable to go on, and its error code takes the failure path below.
    out.assign(1 << 20, 0);
    zs.next_out = out.data();
    zs.avail_out = uInt(out.size());
    int rc = Z_OK;

    while (rc == Z_OK) {
        rc = inflate(&zs, Z_BLOCK);
        if (rc != Z_OK && rc != Z_STREAM_END) {
            problem = std::string("inflate: ") + (zs.msg ? zs.msg : "error");
            inflateEnd(&zs);
            return false;
        }
        // zlib sets 128 in data_type on such a stop, adds 64 while in the last block, and keeps
        // the number of unused bits of the last byte taken in the low three bits. With 64 set no
        // further block header follows, so none is read.
        if (rc == Z_OK && (zs.data_type & 128)) {
            // Stopped after the zlib header or after a block's end code;
            // either way the next block header starts here.
            if (!(zs.data_type & 64)) {
                // next_in points past the last byte taken, so the unused bits are subtracted. With
                // 10 bytes taken and 3 bits unused the header starts at bit 77, which is bit 5 of
                // byte 9, counted from the low end as deflate does.
                size_t bitPos = size_t(zs.next_in - stream) * 8 - (zs.data_type & 7);
                auto bit = [&](size_t k) { return (stream[k / 8] >> (k % 8)) & 1; };
                int final = bit(bitPos);
                // The low bit comes first, so a 0 followed by a 1 gives 2, "dynamic".
                int type = bit(bitPos + 1) | bit(bitPos + 2) << 1;
                blocks.push_back(std::string(blockTypeName(type)) + (final ? " final" : ""));
            }

        }
    }
    out.resize(zs.total_out);
    bool consumedAll = zs.avail_in == 0;
    inflateEnd(&zs);
    if (!consumedAll) {
        problem = "bytes after the end of the zlib stream";
        return false;
    }
    return true;
}

std::string fmt(const char* f, ...) __attribute__((format(printf, 1, 2)));
std::string fmt(const char* f, ...) {
    // Text longer than 511 characters is cut off without an error.
    char buf[512];
    va_list ap;
    va_start(ap, f);
    vsnprintf(buf, sizeof buf, f, ap);
    va_end(ap);
    return buf;
}

int countKey(const ArtImage& img, int x0, int y0, int x1, int y1) {
    int n = 0;
    // The rectangle is half open and clipped to the image, so neighbouring cells such as 0..16 and
    // 16..32 share no pixel.
    for (int y = std::max(0, y0); y < std::min(img.height, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(img.width, x1); ++x) n += at(img, x, y) == kKey;
    return n;
}

// Pixels that border the key colour should be the dark outline.
int lightPixelsOnKeyBorder(const ArtImage& img, int maxChannel) {
    int n = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            Rgb p = at(img, x, y);
            if (p == kKey) continue;
            bool border = false;
            const int dx[4] = {1, -1, 0, 0}, dy[4] = {0, 0, 1, -1};
            for (int k = 0; k < 4; ++k) {
                int nx = x + dx[k], ny = y + dy[k];
                // The image edge does not count as key colour here, and diagonal neighbours are
                // not looked at, so this asks less than the border rule in stamp.
                if (nx >= 0 && ny >= 0 && nx < img.width && ny < img.height &&
                    at(img, nx, ny) == kKey)
                    border = true;
            }
            if (border && std::max({p.r, p.g, p.b}) > maxChannel) ++n;
        }
    return n;
}

}  // namespace

// Each failed test leaves its reason in problem and returns at once, so the other fields may be
// partly filled. ok is set at the very end, and a caller must test it before using the rest.
DecodedPng decodePng(const std::vector<uint8_t>& file) {
    DecodedPng d;
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (file.size() < 8 || std::memcmp(file.data(), signature, 8)) {
        d.problem = "bad signature";
        return d;
    }
    std::vector<uint8_t> idat;
    size_t pos = 8;
    int bitDepth = 0, interlace = 0;
    while (pos < file.size()) {
        if (file.size() - pos < 12) {
            d.problem = "truncated chunk";
            return d;
        }
        uint32_t len = read32(&file[pos]);
        // Written as a subtraction, which the test above keeps from going below zero; len + 12
        // could wrap round in 32 bits for a huge len.
        if (len > file.size() - pos - 12) {
            d.problem = "chunk runs past the end";
            return d;
        }
        std::string type(reinterpret_cast<const char*>(&file[pos + 4]), 4);
        const uint8_t* data = &file[pos + 8];
        uint32_t crc = read32(data + len);
        // The CRC covers the type and the data but not the length field.
        if (crc32(0L, &file[pos + 4], len + 4) != crc) {
            d.problem = "bad CRC in " + type;
            return d;
        }
        d.chunkTypes.push_back(type);
        d.chunkLengths.push_back(len);
        if (type == "IHDR") {
            d.width = int(read32(data));
            d.height = int(read32(data + 4));
            bitDepth = data[8];
            d.colorType = data[9];
            interlace = data[12];
        } else if (type == "IDAT") {
            // One zlib stream may be split over several IDAT chunks at arbitrary points, so the
            // pieces are joined before inflating.
            idat.insert(idat.end(), data, data + len);
        }
        pos += 12 + len;
        if (type == "IEND" && pos != file.size()) {
            d.problem = "bytes after IEND";
            return d;
        }
    }
    // bitDepth starts at 0, so a file without IHDR is turned away here as well. What passes has
    // 8-bit RGB or RGBA samples.
    if (bitDepth != 8 || interlace != 0 || (d.colorType != 2 && d.colorType != 6)) {
        d.problem = "unexpected IHDR";
        return d;
    }
    if (idat.size() < 2) {
        d.problem = "no image data";
        return d;
    }
    d.zlibHeader[0] = idat[0];
    d.zlibHeader[1] = idat[1];
    std::vector<uint8_t> raw;
    if (!inflateByBlocks(idat.data(), idat.size(), raw, d.blocks, d.problem)) return d;
    d.inflatedSize = raw.size();

    const int channels = d.colorType == 6 ? 4 : 3;
    const size_t rowBytes = size_t(d.width) * channels;
    // Each row is one filter byte plus its samples: a 112 x 16 RGB image needs 16 * 337 = 5392
    // bytes.
    if (raw.size() != d.height * (rowBytes + 1)) {
        d.problem = "inflated size does not match the header";
        return d;
    }
    // The zeros stand for the row above the first one, as PNG's filters require.
    std::vector<uint8_t> prev(rowBytes, 0), row(rowBytes);
    for (int y = 0; y < d.height; ++y) {
        const uint8_t* src = &raw[y * (rowBytes + 1)];
        uint8_t filter = src[0];
        d.rowFilters.push_back(filter);
        if (filter > 4) {
            d.problem = "bad filter type";
            return d;
        }
        for (size_t i = 0; i < rowBytes; ++i) {
            // a is the same channel one pixel to the left, b the one above, c the one above left.
            // a comes from row itself, so the bytes must be rebuilt from left to right.
            int a = i >= size_t(channels) ? row[i - channels] : 0;
            int b = prev[i];
            int c = i >= size_t(channels) ? prev[i - channels] : 0;
            // Filter sums are taken modulo 256: 200 plus a prediction of 100 gives 44.
            row[i] = uint8_t(src[1 + i] + filterPredictor(filter, a, b, c));
        }
        for (int x = 0; x < d.width; ++x) {
            const uint8_t* p = &row[size_t(x) * channels];
            d.pixels.push_back({p[0], p[1], p[2]});
            if (channels == 4 && p[3] != 255) d.allAlphaOpaque = false;
        }
        prev = row;
    }
    d.ok = true;
    return d;
}

std::string checkFile(const std::string& name, const std::vector<uint8_t>& file, const ArtImage& img,
                      const PngPlan& plan, const std::vector<std::string>& expectedBlocks,
                      std::vector<std::string>& failures) {
    // A file that cannot be decoded ends the check with one failure. Otherwise each comparison
    // below adds its own, so one run shows the differences together. The returned text is a
    // report; the verdict lies in failures.
    DecodedPng d = decodePng(file);
    const char* n = name.c_str();
    if (!d.ok) {
        failures.push_back(name + ": " + d.problem);
        return name + ": unreadable";
    }
    if (d.chunkTypes != plan.chunkOrder) failures.push_back(name + ": chunk order differs");
    if (d.width != img.width || d.height != img.height || d.colorType != plan.colorType)
        failures.push_back(name + ": header differs");
    if (d.pixels != img.pixels) failures.push_back(name + ": decoded pixels differ");
    if (!d.allAlphaOpaque) failures.push_back(name + ": an alpha sample is not 255");
    if (d.rowFilters != plan.rowFilters) failures.push_back(name + ": row filters differ");
    if (d.blocks != expectedBlocks) failures.push_back(name + ": block structure differs");
    std::string chunks, blocks;
    for (size_t i = 0; i < d.chunkTypes.size(); ++i)
        chunks += fmt("%s%s %u", i ? ", " : "", d.chunkTypes[i].c_str(), d.chunkLengths[i]);
    for (size_t i = 0; i < d.blocks.size(); ++i) blocks += (i ? " + " : "") + d.blocks[i];
    return fmt("%s: %zu bytes; %s; zlib %02X %02X; blocks: %s; inflated %zu", n, file.size(),
               chunks.c_str(), d.zlibHeader[0], d.zlibHeader[1], blocks.c_str(), d.inflatedSize);
}

// What the drawings are held to beyond the contract (checkContract holds
// them to that): the pin drawn within its area, the icons on key colour,
// the glyphs in four colours, and a dark outline along the key colour.
std::string checkNote(const ArtImage& note, const std::vector<uint8_t>& pinMask,
                      std::vector<std::string>& failures) {
    const int w = note.width, h = note.height;
    int pinPixels = 0, pinOutside = 0, pinTopRow = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // pinMask holds one entry per pixel of the note, row by row; non-zero marks the pin.
            if (!pinMask[size_t(y) * w + x]) continue;
            ++pinPixels;
            if (x < 123 || x >= 156 || y < -2 || y >= 43) ++pinOutside;
            if (y == 0) ++pinTopRow;
        }
    if (!pinPixels) failures.push_back("note: no pin");
    if (pinOutside) failures.push_back(fmt("note: %d pin pixels outside 25011", pinOutside));
    int light = lightPixelsOnKeyBorder(note, 150);
    if (light) failures.push_back(fmt("note: %d light pixels border the key colour", light));
    return fmt("note: %d key pixels; pin %d pixels, %d on row 0", countKey(note, 0, 0, w, h), pinPixels,
               pinTopRow);
}

std::string checkIcons(const ArtImage& icons, std::vector<std::string>& failures) {
    for (int k = 0; k < 7; ++k) {
        int n = countKey(icons, 16 * k, 0, 16 * k + 16, 16);
        // 256 is the whole 16 x 16 cell, so nothing was drawn; 0 means no key colour is left
        // around the picture.
        if (n == 0 || n == 256) failures.push_back(fmt("icons: icon %d is empty or has no key", k));
    }
    // The brightest channel of the icon outline is 70, well below 150, while the gold fills lie
    // above it, so a gap in the outline shows up here.
    int light = lightPixelsOnKeyBorder(icons, 150);
    if (light) failures.push_back(fmt("icons: %d light pixels border the key colour", light));
    return fmt("icons: %d key pixels", countKey(icons, 0, 0, icons.width, icons.height));
}

std::string checkGlyphs(const ArtImage& glyphs, std::vector<std::string>& failures) {
    std::set<uint32_t> colours;
    for (Rgb p : glyphs.pixels) colours.insert(uint32_t(p.r) << 16 | p.g << 8 | p.b);
    if (colours.size() != 4) failures.push_back(fmt("glyphs: %zu colours, not 4", colours.size()));
    int light = lightPixelsOnKeyBorder(glyphs, 150);
    if (light) failures.push_back(fmt("glyphs: %d light pixels border the key colour", light));
    return fmt("glyphs: %zu colours, %d key pixels", colours.size(),
               countKey(glyphs, 0, 0, glyphs.width, glyphs.height));
}

std::string checkButtons(const ArtImage& buttons, std::vector<std::string>& failures) {
    (void)failures;  // the buttons' one rule, key colour at the corners only, is the contract's
    return fmt("buttons: %d key pixels", countKey(buttons, 0, 0, buttons.width, buttons.height));
}

std::string checkOneBlockEncoder(std::vector<std::string>& failures) {
    // Inputs that stress the edges of the encoder: nothing to code, a single
    // symbol, one long run (a single distance), matches at the far end of the
    // window, and more symbols than zlib would ever put in one block.
    struct Case {
        const char* name;
        std::vector<uint8_t> data;
    };
    std::vector<Case> cases = {{"empty", {}}, {"one byte", {42}}, {"run", std::vector<uint8_t>(1000, 7)}};
    std::vector<uint8_t> farRepeat(32768 + 600);
    // The seed is fixed, so each run tests the same bytes. Unsigned arithmetic wraps by
    // definition, and the top byte is taken because the low bits of such a generator repeat
    // quickly.
    uint32_t state = 12345;
    for (size_t i = 0; i < 32768; ++i) {
        state = state * 1103515245u + 12345u;
        farRepeat[i] = uint8_t(state >> 24);
    }
    // 32768 is the longest distance deflate can encode. One match covers at most 258 bytes, so the
    // 600 repeated ones need at least three.
    for (size_t i = 32768; i < farRepeat.size(); ++i) farRepeat[i] = farRepeat[i - 32768];
    cases.push_back({"window-length repeat", farRepeat});
    std::vector<uint8_t> noise(150000);
    for (uint8_t& b : noise) {
        state = state * 1103515245u + 12345u;
        b = uint8_t((state >> 24) % 40);
    }
    cases.push_back({"long noise", noise});

    int passed = 0;
    for (const Case& c : cases) {
        std::vector<uint8_t> packed = deflateOneDynamicBlock(c.data, 15);
        // The 16 spare bytes give even the empty case a real buffer and let output that is too
        // long show up as a mismatch.
        std::vector<uint8_t> out(c.data.size() + 16);
        z_stream zs;
        std::memset(&zs, 0, sizeof zs);
        // Negative window bits select raw deflate, without zlib header or checksum, over a 32 KiB
        // window.
        inflateInit2(&zs, -15);
        zs.next_in = packed.data();
        zs.avail_in = uInt(packed.size());
        zs.next_out = out.data();
        zs.avail_out = uInt(out.size());
        int rc = inflate(&zs, Z_FINISH);
        out.resize(zs.total_out);
        bool consumed = zs.avail_in == 0;
        inflateEnd(&zs);
        // The low three bits are 1 for final plus type 2 shifted up by one: 1 + 4 = 5. As the
        // first block is already the final one, there can be no second.
        bool oneDynamicBlock = !packed.empty() && (packed[0] & 7) == 5;  // final, type 2
        if (rc != Z_STREAM_END || !consumed || out != c.data || !oneDynamicBlock)
            failures.push_back(std::string("one-block encoder: ") + c.name + " does not round-trip");
        else
            ++passed;
    }
    return fmt("one-block encoder: %d of %zu round trips", passed, cases.size());
}
