/*
 * Builds zlib and deflate streams bit by bit for tests, through calls that chain by returning the
 * writer. Output passes through Bits, which fills a pending byte and moves it to the byte list
 * when full. Fixed or DynamicRaw must open a block before symbols are written, since they set the
 * code tables that Symbol and RawMatch use. Stored, Literal and Match also record the uncompressed
 * bytes, which Adler sums and Match reads back. The raw methods skip that record and write the
 * values they are given, even inconsistent ones.
 */
#include "tests/support/deflate_writer.h"

namespace {

const int kOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
// Entry i belongs to symbol 257 + i, and the extra bits are added to its base. Length 258 has its
// own last entry without extra bits.
const int kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                             31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
const int kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                              2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
const int kDistanceBase[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                               33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                               1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
const int kDistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// Symbols 286 and 287 stand for nothing in valid data but must be counted, or the 9-bit codes
// would start elsewhere.
std::vector<int> FixedLiteralLengths() {
  std::vector<int> lengths(288);
  for (int s = 0; s < 288; ++s) lengths[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
  return lengths;
}

}  // namespace

// Codes of one length are consecutive in symbol order. Lengths {2, 1, 3, 3} start at 0, 2 and 6
// for 1, 2 and 3 bits, giving 10, 0, 110 and 111. Lengths must lie in 0 to 15.
CanonicalCode MakeCanonicalCode(const std::vector<int> &lengths) {
  CanonicalCode result;
  result.lengths = lengths;
  result.codes.assign(lengths.size(), 0);
  uint32_t count[16] = {};
  for (int length : lengths) count[length]++;
  // Unused symbols take no code space; counting them would shift every first code.
  count[0] = 0;
  uint32_t next[16] = {};
  uint32_t code = 0;
  for (int bits = 1; bits < 16; ++bits) {
    code = (code + count[bits - 1]) << 1;
    next[bits] = code;
  }
  for (size_t s = 0; s < lengths.size(); ++s)
    if (lengths[s] != 0) result.codes[s] = next[lengths[s]]++;
  return result;
}

// Packs the lowest bit first: Bits(1, 1) then Bits(1, 2) leaves 011 pending.
DeflateWriter &DeflateWriter::Bits(uint32_t value, int n) {
  for (int i = 0; i < n; ++i) {
    pending |= ((value >> i) & 1u) << pendingCount;
    if (++pendingCount == 8) {
      bytes.push_back(uint8_t(pending));
      pending = 0;
      pendingCount = 0;
    }
  }
  return *this;
}

// Huffman codes go highest bit first, the opposite of Bits, so they are sent one bit at a time.
DeflateWriter &DeflateWriter::Code(uint32_t code, int n) {
  for (int i = n - 1; i >= 0; --i) Bits((code >> i) & 1u, 1);
  return *this;
}

DeflateWriter &DeflateWriter::Align() {
  if (pendingCount != 0) Bits(0, 8 - pendingCount);
  return *this;
}

DeflateWriter &DeflateWriter::Byte(uint8_t value) { return Align().Bits(value, 8); }

DeflateWriter &DeflateWriter::Header(uint8_t cmf, uint8_t flg) { return Byte(cmf).Byte(flg); }

DeflateWriter &DeflateWriter::Adler() { return Adler(Adler32(plain)); }

// The checksum is big-endian, unlike the other multi-byte fields written here.
DeflateWriter &DeflateWriter::Adler(uint32_t value) {
  Align();
  for (int shift = 24; shift >= 0; shift -= 8) Byte(uint8_t(value >> shift));
  return *this;
}

DeflateWriter &DeflateWriter::BlockHeader(bool final, int type) {
  return Bits(final ? 1 : 0, 1).Bits(uint32_t(type), 2);
}

DeflateWriter &DeflateWriter::StoredRaw(bool final, uint16_t len, uint16_t nlen,
                                        const Bytes &data) {
  BlockHeader(final, 0).Align().Bits(len, 16).Bits(nlen, 16);
  for (uint8_t b : data) Byte(b);
  return *this;
}

// The data must not exceed 65535 bytes, as the length is cut to 16 bits. Five bytes give 0x0005
// and the complement 0xFFFA.
DeflateWriter &DeflateWriter::Stored(bool final, const Bytes &data) {
  plain.insert(plain.end(), data.begin(), data.end());
  return StoredRaw(final, uint16_t(data.size()), uint16_t(~data.size()), data);
}

DeflateWriter &DeflateWriter::Fixed(bool final) {
  literalCode = MakeCanonicalCode(FixedLiteralLengths());
  fixedDistance = true;
  return BlockHeader(final, 1);
}

DeflateWriter &DeflateWriter::Dynamic(bool final, const std::vector<int> &literalLengths,
                                      const std::vector<int> &distanceLengths) {
  // A complete code-length code: 13 codes of 4 bits and 6 of 5 bits.
  std::vector<int> codeLengths(19);
  // 13/16 + 6/32 = 1, so no code is left unused. Every length 0 to 15 can then be sent as itself,
  // without repeat symbols.
  for (int s = 0; s < 19; ++s) codeLengths[s] = s < 13 ? 4 : 5;
  std::vector<CodeLengthOp> ops;
  for (int length : literalLengths) ops.push_back({length, 0});
  for (int length : distanceLengths) ops.push_back({length, 0});
  return DynamicRaw(final, int(literalLengths.size()), int(distanceLengths.size()), codeLengths,
                    ops);
}

DeflateWriter &DeflateWriter::DynamicRaw(bool final, int hlit, int hdist,
                                         const std::vector<int> &codeLengths,
                                         const std::vector<CodeLengthOp> &ops) {
  // Trailing zero lengths in kOrder sequence are dropped, but the format sends at least four.
  int hclen = 4;
  for (int i = 0; i < 19; ++i)
    if (codeLengths[kOrder[i]] != 0 && i + 1 > hclen) hclen = i + 1;
  BlockHeader(final, 2).Bits(hlit - 257, 5).Bits(hdist - 1, 5).Bits(hclen - 4, 4);
  for (int i = 0; i < hclen; ++i) Bits(codeLengths[kOrder[i]], 3);
  CanonicalCode codeLengthCode = MakeCanonicalCode(codeLengths);

  std::vector<int> lengths;
  size_t total = size_t(hlit + hdist);
  // Expands the operations as a decoder would, so the tables match what was written. For example,
  // {18, 127} stands for 11 + 127 = 138 zeros.
  for (const CodeLengthOp &op : ops) {
    Code(codeLengthCode.codes[op.symbol], codeLengthCode.lengths[op.symbol]);
    int value = 0, repeat = 1;
    if (op.symbol < 16) {
      value = op.symbol;
    } else if (op.symbol == 16) {
      Bits(op.extra, 2);
      value = lengths.empty() ? 0 : lengths.back();
      repeat = 3 + op.extra;
    } else if (op.symbol == 17) {
      Bits(op.extra, 3);
      repeat = 3 + op.extra;
    } else {
      Bits(op.extra, 7);
      repeat = 11 + op.extra;
    }
    // Excess repeats still reach the stream but are cut from the table; a shortfall is filled with
    // zeros below.
    for (int i = 0; i < repeat && lengths.size() < total; ++i) lengths.push_back(value);
  }
  lengths.resize(total, 0);
  // Both alphabets share one list, so a repeat may run from the literal lengths into the distance
  // lengths.
  literalCode = MakeCanonicalCode(std::vector<int>(lengths.begin(), lengths.begin() + hlit));
  distanceCode = MakeCanonicalCode(std::vector<int>(lengths.begin() + hlit, lengths.end()));
  fixedDistance = false;
  return *this;
}

DeflateWriter &DeflateWriter::Symbol(int symbol) {
  return Code(literalCode.codes[symbol], literalCode.lengths[symbol]);
}

DeflateWriter &DeflateWriter::Literal(uint8_t value) {
  plain.push_back(value);
  return Symbol(value);
}

DeflateWriter &DeflateWriter::Literals(const Bytes &values) {
  for (uint8_t b : values) Literal(b);
  return *this;
}

DeflateWriter &DeflateWriter::RawMatch(int lengthSymbol, uint32_t lengthExtra,
                                       int lengthExtraBits, int distanceCodeNumber,
                                       uint32_t distanceExtra, int distanceExtraBits) {
  Symbol(lengthSymbol).Bits(lengthExtra, lengthExtraBits);
  // Fixed blocks send the distance number itself in five bits.
  if (fixedDistance)
    Code(uint32_t(distanceCodeNumber), 5);
  else
    Code(distanceCode.codes[distanceCodeNumber], distanceCode.lengths[distanceCodeNumber]);
  return Bits(distanceExtra, distanceExtraBits);
}

// Picks the largest base not above each value, so length must be at least 3 and distance at least
// 1. Match(20, 10) uses symbol 269 with extra 1 and distance code 6 with extra 1. Copying bytewise
// lets a match overlap itself: distance 1 repeats the last byte. Distances before the start record
// zeros.
DeflateWriter &DeflateWriter::Match(int length, int distance) {
  int ls = 28;
  while (kLengthBase[ls] > length) --ls;
  int dc = 29;
  while (kDistanceBase[dc] > distance) --dc;
  // The bytes the match stands for, as far as they are known.
  for (int i = 0; i < length; ++i)
    plain.push_back(size_t(distance) <= plain.size() ? plain[plain.size() - distance] : 0);
  return RawMatch(257 + ls, uint32_t(length - kLengthBase[ls]), kLengthExtra[ls], dc,
                  uint32_t(distance - kDistanceBase[dc]), kDistanceExtra[dc]);
}

// Works on a copy, so writing can continue afterwards; unused high bits of a partial last byte are
// zero.
Bytes DeflateWriter::Finish() {
  Bytes out = bytes;
  if (pendingCount != 0) out.push_back(uint8_t(pending));
  return out;
}
