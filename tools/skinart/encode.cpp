// PNG writer for the skin images: chunk assembly, row filters, zlib framing,
// and a small sRGB ICC profile built from the standard primaries.
#include "skinart.h"

#include <zlib.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace {

// Builds PNG files from RGB images according to a plan that fixes chunk order, row filters and
// compression layout. Pixels become filtered scanlines, these become a zlib stream, and each chunk
// body is framed with its length and CRC. The compressed data comes either from zlib or from the
// single-block encoder, and both are wrapped in the same hand-made header and checksum. The ICC
// profile is computed from chromaticities and then serialised. PNG and ICC both store numbers
// big-endian, so the byte writers here serve both formats.
void put32(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v >> 24));
    out.push_back(uint8_t(v >> 16));
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

void put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

void putTag(std::vector<uint8_t>& out, const char* four) { out.insert(out.end(), four, four + 4); }

// The length field counts the data alone, while the CRC covers the type and the data; typeAt marks
// where that range begins.
void appendChunk(std::vector<uint8_t>& file, const char* type, const std::vector<uint8_t>& data) {
    put32(file, uint32_t(data.size()));
    size_t typeAt = file.size();
    putTag(file, type);
    file.insert(file.end(), data.begin(), data.end());
    uint32_t crc = crc32(0L, file.data() + typeAt, uInt(4 + data.size()));
    put32(file, crc);
}

// zlib's FLEVEL convention: 0 fastest ... 3 maximum compression.
int compressionLevelFlag(int level) {
    if (level < 2) return 0;
    if (level < 6) return 1;
    if (level == 6) return 2;
    return 3;
}

// The second byte is raised until the 16-bit header divides by 31, as zlib readers check. Window
// 15 and level 6 give 78 80 hex, remainder 3, so 28 is added and the result is 78 9C. At most 30
// is added, so the level bits above stay intact.
std::vector<uint8_t> zlibHeader(int windowBits, int level) {
    uint8_t cmf = uint8_t(8 | ((windowBits - 8) << 4));
    uint8_t flg = uint8_t(compressionLevelFlag(level) << 6);
    int rest = (cmf * 256 + flg) % 31;
    if (rest) flg = uint8_t(flg + 31 - rest);
    return {cmf, flg};
}

// Raw DEFLATE through zlib. For DynamicThenEmptyFixed the data goes out as
// one block ended by Z_BLOCK; Z_FINISH then has nothing left and closes the
// stream with an empty final block, which zlib codes with the fixed table.
std::vector<uint8_t> zlibRawDeflate(const std::vector<uint8_t>& data, int windowBits, int level,
                                    BlockLayout layout) {
    z_stream zs;
    std::memset(&zs, 0, sizeof zs);
    int strategy = layout == BlockLayout::SingleFixed ? Z_FIXED : Z_DEFAULT_STRATEGY;
    // Negative window bits make zlib emit raw DEFLATE; zlibStream adds the header and checksum
    // itself.
    if (deflateInit2(&zs, level, Z_DEFLATED, -windowBits, 9, strategy) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    // The whole stream must fit, as no call is retried with more space. The 64 spare bytes leave
    // room for the extra closing block.
    std::vector<uint8_t> out(deflateBound(&zs, uLong(data.size())) + 64);
    zs.next_in = const_cast<Bytef*>(data.data());
    zs.avail_in = uInt(data.size());
    zs.next_out = out.data();
    zs.avail_out = uInt(out.size());
    if (layout == BlockLayout::DynamicThenEmptyFixed) {
        if (deflate(&zs, Z_BLOCK) != Z_OK) throw std::runtime_error("deflate Z_BLOCK failed");
        // Has to follow the data: switched any earlier, the fixed strategy would apply to the
        // image data as well.
        if (deflateParams(&zs, level, Z_FIXED) != Z_OK)
            throw std::runtime_error("deflateParams failed");
    }
    if (deflate(&zs, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate failed");
    // The buffer was sized for the worst case, so it is cut to what was written.
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

// With SingleDynamic the level affects only the header flag, as that encoder takes no level. The
// Adler-32 is taken over the uncompressed bytes.
std::vector<uint8_t> zlibStream(const std::vector<uint8_t>& data, int windowBits, int level,
                                BlockLayout layout) {
    std::vector<uint8_t> out = zlibHeader(windowBits, level);
    std::vector<uint8_t> body = layout == BlockLayout::SingleDynamic
                                    ? deflateOneDynamicBlock(data, windowBits)
                                    : zlibRawDeflate(data, windowBits, level, layout);
    out.insert(out.end(), body.begin(), body.end());
    put32(out, uint32_t(adler32(1L, data.data(), uInt(data.size()))));
    return out;
}

// Each output row is its filter byte followed by the filtered bytes. There must be one filter per
// row.
std::vector<uint8_t> filteredScanlines(const ArtImage& img, int channels,
                                       const std::vector<uint8_t>& filters) {
    size_t rowBytes = size_t(img.width) * channels;
    std::vector<uint8_t> raw(rowBytes), prev(rowBytes), filtered(rowBytes), out;
    out.reserve(img.height * (rowBytes + 1));
    for (int y = 0; y < img.height; ++y) {
        for (int x = 0; x < img.width; ++x) {
            Rgb p = at(img, x, y);
            uint8_t* d = &raw[size_t(x) * channels];
            d[0] = p.r;
            d[1] = p.g;
            d[2] = p.b;
            if (channels == 4) d[3] = 255;
        }
        filterRow(filters[y], raw.data(), y ? prev.data() : nullptr, rowBytes, channels,
                  filtered.data());
        out.push_back(filters[y]);
        out.insert(out.end(), filtered.begin(), filtered.end());
        // The next row is predicted from unfiltered bytes, so raw is kept rather than filtered.
        // The buffer swapped in holds stale data, which the pixel loop overwrites completely.
        prev.swap(raw);
    }
    return out;
}

// ---- ICC profile ------------------------------------------------------------

struct Xyz {
    double x, y, z;
};

// Scales the colour to Y = 1, so y must not be 0. The D65 white 0.3127, 0.3290 becomes about
// 0.9505, 1, 1.0891.
Xyz fromChromaticity(double x, double y) { return {x / y, 1.0, (1.0 - x - y) / y}; }

// Signed 16.16 fixed point: 1.0 is stored as 00010000 hex and 0.9642 as 0000F6D6. Negative values
// go out in two's complement.
void putS15Fixed16(std::vector<uint8_t>& out, double v) {
    put32(out, uint32_t(int32_t(std::lround(v * 65536.0))));
}

std::vector<uint8_t> xyzTag(Xyz v) {
    std::vector<uint8_t> t;
    putTag(t, "XYZ ");
    put32(t, 0);
    putS15Fixed16(t, v.x);
    putS15Fixed16(t, v.y);
    putS15Fixed16(t, v.z);
    return t;
}

std::vector<uint8_t> textDescriptionTag(const std::string& text) {
    std::vector<uint8_t> t;
    putTag(t, "desc");
    put32(t, 0);
    put32(t, uint32_t(text.size() + 1));  // ASCII count includes the terminator
    t.insert(t.end(), text.begin(), text.end());
    t.push_back(0);
    put32(t, 0);  // Unicode language code
    put32(t, 0);  // Unicode count
    put16(t, 0);  // ScriptCode code
    t.push_back(0);  // ScriptCode count
    // The ScriptCode text field has a fixed size in this tag type and is present even when empty.
    t.insert(t.end(), 67, 0);
    return t;
}

std::vector<uint8_t> textTag(const std::string& text) {
    std::vector<uint8_t> t;
    putTag(t, "text");
    put32(t, 0);
    t.insert(t.end(), text.begin(), text.end());
    t.push_back(0);
    return t;
}

// Tabulates the sRGB decoding curve. Dividing by entries - 1 makes the last entry exactly 65535;
// entries 0 to 41 fall on the linear part, since 41/1023 is about 0.0401.
std::vector<uint8_t> srgbCurveTag() {
    const int entries = 1024;
    std::vector<uint8_t> t;
    putTag(t, "curv");
    put32(t, 0);
    put32(t, entries);
    for (int i = 0; i < entries; ++i) {
        double v = double(i) / (entries - 1);
        double lin = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        put16(t, uint16_t(std::lround(lin * 65535.0)));
    }
    return t;
}

using Matrix3 = double[3][3];

// out must be a different array from a and b, because it is cleared and filled while they are
// still being read.
void multiply(const Matrix3 a, const Matrix3 b, Matrix3 out) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            out[i][j] = 0;
            for (int k = 0; k < 3; ++k) out[i][j] += a[i][k] * b[k][j];
        }
}

// Divides the adjugate by the determinant, which must not be 0. Taking rows and columns cyclically
// modulo 3 builds in the cofactor signs, and using j for rows and i for columns does the
// transpose.
void invert(const Matrix3 m, Matrix3 out) {
    double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                 m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                 m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            int r0 = (j + 1) % 3, r1 = (j + 2) % 3, c0 = (i + 1) % 3, c1 = (i + 2) % 3;
            out[i][j] = (m[r0][c0] * m[r1][c1] - m[r0][c1] * m[r1][c0]) / det;
        }
}

void apply(const Matrix3 m, const double v[3], double out[3]) {
    for (int i = 0; i < 3; ++i) out[i] = m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2];
}

}  // namespace

// Here a is the byte to the left, b the one above and c the one above left. Type 4 is the Paeth
// predictor: 10, 20 and 12 give p = 18 with distances 8, 2 and 6, so b is chosen. Ties must
// resolve in the order a, b, c, as PNG decoders do the same.
int filterPredictor(uint8_t type, int a, int b, int c) {
    switch (type) {
        case 1: return a;
        case 2: return b;
        case 3: return (a + b) / 2;
        case 4: {
            int p = a + b - c;
            int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
            if (pa <= pb && pa <= pc) return a;
            return pb <= pc ? b : c;
        }
        default: return 0;
    }
}

// bpp is the distance to the same channel of the previous pixel; neighbours outside the image
// count as 0. out must not be row, since later bytes still need the unfiltered ones to their left.
void filterRow(uint8_t type, const uint8_t* row, const uint8_t* prev, size_t length, int bpp,
               uint8_t* out) {
    if (type > 4) throw std::runtime_error("bad filter type");
    for (size_t i = 0; i < length; ++i) {
        int a = i >= size_t(bpp) ? row[i - bpp] : 0;
        int b = prev ? prev[i] : 0;
        int c = (prev && i >= size_t(bpp)) ? prev[i - bpp] : 0;
        // The difference wraps modulo 256: 5 with a prediction of 10 is stored as 251, and a
        // decoder adding 10 gets 5 again.
        out[i] = uint8_t(row[i] - filterPredictor(type, a, b, c));
    }
}

std::vector<uint8_t> buildSrgbIccProfile() {
    // Colorants: the sRGB primaries with a D65 white, adapted to the D50
    // connection space with the Bradford transform, as v2 display profiles do.
    const Xyz white = fromChromaticity(0.3127, 0.3290);
    const Xyz primaries[3] = {fromChromaticity(0.64, 0.33), fromChromaticity(0.30, 0.60),
                              fromChromaticity(0.15, 0.06)};
    Matrix3 p = {{primaries[0].x, primaries[1].x, primaries[2].x},
                 {primaries[0].y, primaries[1].y, primaries[2].y},
                 {primaries[0].z, primaries[1].z, primaries[2].z}};
    Matrix3 pInv;
    invert(p, pInv);
    // Solves for the amount of each primary that makes full red, green and blue add up to the
    // white point; the columns of p are then scaled by it.
    double w[3] = {white.x, white.y, white.z}, s[3];
    apply(pInv, w, s);
    Matrix3 rgbToXyz;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) rgbToXyz[i][j] = p[i][j] * s[j];

    const Matrix3 bradford = {{0.8951, 0.2664, -0.1614},
                              {-0.7502, 1.7135, 0.0367},
                              {0.0389, -0.0685, 1.0296}};
    Matrix3 bradfordInv;
    invert(bradford, bradfordInv);
    const double d50[3] = {0.9642, 1.0, 0.8249};
    double coneSrc[3], coneDst[3];
    apply(bradford, w, coneSrc);
    apply(bradford, d50, coneDst);
    // Maps the D65 cone responses onto the D50 ones, channel by channel.
    Matrix3 scale = {{coneDst[0] / coneSrc[0], 0, 0},
                     {0, coneDst[1] / coneSrc[1], 0},
                     {0, 0, coneDst[2] / coneSrc[2]}};
    Matrix3 t1, adapt, adapted;
    // Matrices apply from right to left: into cone space, scale, then back to XYZ. White then
    // lands on the D50 values, apart from rounding.
    multiply(scale, bradford, t1);
    multiply(bradfordInv, t1, adapt);
    multiply(adapt, rgbToXyz, adapted);

    struct Tag {
        const char* signature;
        std::vector<uint8_t> data;
    };
    std::vector<uint8_t> curve = srgbCurveTag();
    // The order here is the order in the tag table. An empty entry reuses the data of the one
    // before it, so the first must not be empty, and the gTRC and bTRC entries must directly
    // follow rTRC.
    std::vector<Tag> tags = {
        {"desc", textDescriptionTag("sRGB display profile")},
        {"cprt", textTag("No copyright, use freely")},
        {"wtpt", xyzTag(white)},
        {"rXYZ", xyzTag({adapted[0][0], adapted[1][0], adapted[2][0]})},
        {"gXYZ", xyzTag({adapted[0][1], adapted[1][1], adapted[2][1]})},
        {"bXYZ", xyzTag({adapted[0][2], adapted[1][2], adapted[2][2]})},
        {"rTRC", curve},
        {"gTRC", {}},  // the three curves share one element
        {"bTRC", {}},
    };

    // A 4-byte count plus 12 bytes per tag: nine tags make 112, so the first tag's data starts at
    // 128 + 112 = 240.
    size_t tableSize = 4 + 12 * tags.size();
    std::vector<uint8_t> body;  // tag data, starting right after the tag table
    std::vector<uint32_t> offsets(tags.size()), sizes(tags.size());
    for (size_t i = 0; i < tags.size(); ++i) {
        if (tags[i].data.empty()) {
            offsets[i] = offsets[i - 1];
            sizes[i] = sizes[i - 1];
            continue;
        }
        while (body.size() % 4) body.push_back(0);
        // Offsets count from the start of the profile. They stay multiples of 4 because the body
        // is padded before each element; the recorded size leaves that padding out.
        offsets[i] = uint32_t(128 + tableSize + body.size());
        sizes[i] = uint32_t(tags[i].data.size());
        body.insert(body.end(), tags[i].data.begin(), tags[i].data.end());
    }
    while (body.size() % 4) body.push_back(0);
    uint32_t total = uint32_t(128 + tableSize + body.size());

    std::vector<uint8_t> icc;
    put32(icc, total);
    put32(icc, 0);           // preferred CMM: none
    put32(icc, 0x02100000);  // version 2.1
    putTag(icc, "mntr");
    putTag(icc, "RGB ");
    putTag(icc, "XYZ ");
    const uint16_t madeOn[6] = {2024, 1, 1, 0, 0, 0};  // fixed, so the bytes never vary
    for (uint16_t v : madeOn) put16(icc, v);
    putTag(icc, "acsp");
    put32(icc, 0);  // primary platform
    put32(icc, 0);  // flags
    put32(icc, 0);  // device manufacturer
    put32(icc, 0);  // device model
    put32(icc, 0);  // device attributes
    put32(icc, 0);
    put32(icc, 0);  // rendering intent: perceptual
    putS15Fixed16(icc, d50[0]);
    putS15Fixed16(icc, d50[1]);
    putS15Fixed16(icc, d50[2]);
    put32(icc, 0);  // creator
    // Zero-fills the reserved rest of the header. It must end at 128 bytes, since the offsets
    // above were computed from that size.
    icc.resize(128, 0);
    put32(icc, uint32_t(tags.size()));
    for (size_t i = 0; i < tags.size(); ++i) {
        putTag(icc, tags[i].signature);
        put32(icc, offsets[i]);
        put32(icc, sizes[i]);
    }
    icc.insert(icc.end(), body.begin(), body.end());
    return icc;
}

// Writes exactly the chunks the plan names, in its order, and adds none itself. The plan must
// therefore put IHDR first and IEND last; only unknown names are rejected.
std::vector<uint8_t> encodePng(const ArtImage& img, const PngPlan& plan) {
    const int channels = plan.colorType == 6 ? 4 : 3;
    if (int(plan.rowFilters.size()) != img.height) throw std::runtime_error("filter plan size");
    std::vector<uint8_t> scanlines = filteredScanlines(img, channels, plan.rowFilters);

    std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    for (const std::string& type : plan.chunkOrder) {
        std::vector<uint8_t> d;
        if (type == "IHDR") {
            put32(d, uint32_t(img.width));
            put32(d, uint32_t(img.height));
            d.push_back(8);
            d.push_back(uint8_t(plan.colorType));
            d.push_back(0);  // deflate
            d.push_back(0);  // adaptive filtering
            d.push_back(0);  // not interlaced
        } else if (type == "gAMA") {
            // Stored as the value times 100000, like the chromaticities in cHRM, where 0.3127 is
            // 31270.
            put32(d, 45454);  // 1/2.2
        } else if (type == "cHRM") {
            const uint32_t values[8] = {31270, 32900, 64000, 33000, 30000, 60000, 15000, 6000};
            for (uint32_t v : values) put32(d, v);
        } else if (type == "iCCP") {
            const char name[] = "sRGB";
            d.insert(d.end(), name, name + sizeof name);  // name and its terminator
            d.push_back(0);                               // compression method: deflate
            std::vector<uint8_t> icc = buildSrgbIccProfile();
            uLongf packedSize = compressBound(uLong(icc.size()));
            std::vector<uint8_t> packed(packedSize);
            // packedSize goes in as the capacity and comes back as the actual size, so only that
            // many bytes are copied.
            if (compress2(packed.data(), &packedSize, icc.data(), uLong(icc.size()), 9) != Z_OK)
                throw std::runtime_error("compress2 failed");
            d.insert(d.end(), packed.begin(), packed.begin() + packedSize);
        } else if (type == "pHYs") {
            put32(d, plan.pixelsPerMetre);
            put32(d, plan.pixelsPerMetre);
            d.push_back(1);  // metres
        } else if (type == "IDAT") {
            d = zlibStream(scanlines, plan.windowBits, plan.level, plan.blocks);
        } else if (type != "IEND") {
            throw std::runtime_error("unknown chunk " + type);
        }
        appendChunk(file, type.c_str(), d);
    }
    return file;
}

std::vector<uint8_t> encodeSimplePng(const ArtImage& img) {
    // Plain RGB with the Sub filter on every row. The values are positional and must follow the
    // member order of PngPlan.
    PngPlan plan{2, {"IHDR", "IDAT", "IEND"}, 0, std::vector<uint8_t>(img.height, 1), 15, 6,
                 BlockLayout::ZlibDefault};
    return encodePng(img, plan);
}

ArtImage makeImage(int width, int height, Rgb fill) {
    ArtImage img;
    img.width = width;
    img.height = height;
    // Widened before multiplying, so the pixel count is not computed in int.
    img.pixels.assign(size_t(width) * height, fill);
    return img;
}
