#include "png/inflate/inflate.h"

#include <stdint.h>

#include "png/inflate/huffman.h"
#include "png/inflate/idat_reader.h"

// ---------------------------------------------------------------------------
// Constant tables (RFC 1951 sections 3.2.5 and 3.2.7).

// The order in which the lengths of the code-length alphabet are sent.
static const BYTE kCodeLengthOrder[kInflateCodeLengthCodes] = {
    16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// Base lengths of the length symbols 257 to 285.
static const WORD kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                     31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};

// Base distances of the distance codes 0 to 29.
static const WORD kDistanceBase[30] = {1,    2,    3,    4,    5,    7,     9,     13,    17,   25,
                                       33,   49,   65,   97,   129,  193,   257,   385,   513,  769,
                                       1025, 1537, 2049, 3073, 4097, 6145,  8193,  12289, 16385, 24577};

// Counts per length of the fixed literal/length code: 256-279 take 7 bits,
// 0-143 and 280-287 take 8, 144-255 take 9.
static const WORD kFixedCounts[kInflateFixedMaxCodeLength + 1] = {0, 0, 0, 0, 0, 0, 0, 24, 152, 112};

// ---------------------------------------------------------------------------
// Bit reader: bits are used lowest first; the buffer holds `count` valid bits
// with the next one in bit 0, and only zeros above them.

struct BitReader {
  uint64_t bits;
  DWORD count;
  IdatByteReader bytes;
};

// Fills the buffer to 57 bits or more, in whole bytes so that count % 8 is
// always the part of a byte not used yet. Past the end of the data the
// reader gives zero bytes, which is what the stream is then read as.
static void BitsRefill(BitReader *in) {
  IdatByteReader *reader = &in->bytes;
  if (reader->left >= 8) {
    // Several bytes at once from the current chunk, as many as fit.
    const BYTE *p = reader->position;
    uint64_t word = (uint64_t)p[0] | ((uint64_t)p[1] << 8) | ((uint64_t)p[2] << 16) |
                    ((uint64_t)p[3] << 24) | ((uint64_t)p[4] << 32) | ((uint64_t)p[5] << 40) |
                    ((uint64_t)p[6] << 48) | ((uint64_t)p[7] << 56);
    DWORD take = (63 - in->count) >> 3;  // 1 to 7 bytes; never a shift by 64
    in->bits |= (word & ((((uint64_t)1) << (8 * take)) - 1)) << in->count;
    in->count += 8 * take;
    reader->position += take;
    reader->left -= take;
    return;
  }
  // Near a chunk boundary: byte by byte through the chunk step.
  while (in->count <= 56) {
    in->bits |= (uint64_t)IdatReaderNext(reader) << in->count;
    in->count += 8;
  }
}

// Makes sure at least n bits (n at most 57) are in the buffer.
static inline void BitsNeed(BitReader *in, DWORD n) {
  if (in->count < n) BitsRefill(in);
}

static inline void BitsDrop(BitReader *in, DWORD n) {
  in->bits >>= n;
  in->count -= n;
}

// A field of n bits (0 to 16), first bit taken in bit 0.
static inline DWORD BitsTake(BitReader *in, DWORD n) {
  BitsNeed(in, n);
  DWORD value = (DWORD)in->bits & ((1u << n) - 1);
  BitsDrop(in, n);
  return value;
}

// A Huffman code through `table`, one bit at a time.
static inline DWORD BitsDecode(BitReader *in, const WORD *table, DWORD maxLength) {
  BitsNeed(in, maxLength);
  DWORD used;
  DWORD symbol = HuffmanDecode(table, maxLength, in->bits, &used);
  if (symbol != kHuffmanNoSymbol) BitsDrop(in, used);
  return symbol;
}

// ---------------------------------------------------------------------------
// Working storage of one call.

struct Inflater {
  BitReader in;
  BYTE *out;      // the raw buffer: output and history
  DWORD written;  // bytes written so far
  DWORD size;     // rawSize, which the output must never pass
  BYTE lengths[kInflateMaxLiteralCodes + kInflateMaxDistanceCodes];
  WORD counts[kInflateMaxCodeLength + 1];
  WORD literalTable[HUFFMAN_TABLE_CELLS(kInflateMaxCodeLength, kInflateMaxLiteralCodes)];
  WORD distanceTable[HUFFMAN_TABLE_CELLS(kInflateMaxCodeLength, kInflateMaxDistanceCodes)];
  WORD codeLengthTable[HUFFMAN_TABLE_CELLS(kInflateMaxCodeLengthCode, kInflateCodeLengthCodes)];
};

// Counts the n lengths and builds their table. False for an over-subscribed
// set, whose limits would not fit an entry and could lead decoding outside
// the table.
static bool BuildTable(Inflater *inf, WORD *table, const BYTE *lengths, DWORD n,
                       DWORD maxLength) {
  for (DWORD length = 0; length <= kInflateMaxCodeLength; ++length) inf->counts[length] = 0;
  for (DWORD symbol = 0; symbol < n; ++symbol) inf->counts[lengths[symbol]]++;
  inf->counts[0] = 0;
  if (HuffmanCountsOverSubscribed(inf->counts, maxLength)) return false;
  HuffmanTableBuild(table, lengths, inf->counts, n, maxLength);
  return true;
}

// An unaligned 8-byte unit for match copies, without a library call.
typedef uint64_t __attribute__((may_alias, aligned(1))) UnalignedWord;

// ---------------------------------------------------------------------------
// Blocks.

// A stored block: LEN bytes straight from the byte source.
static bool InflateStored(Inflater *inf) {
  BitReader *in = &inf->in;
  BitsDrop(in, in->count & 7);  // to a byte boundary; a whole byte stays
  DWORD length = BitsTake(in, 16);
  DWORD check = BitsTake(in, 16);
  // NLEN must be the ones' complement of LEN.
  if ((length ^ 0xFFFFu) != check) return false;
  // The output must not pass rawSize.
  if (length > inf->size - inf->written) return false;
  BYTE *to = inf->out + inf->written;
  inf->written += length;
  // Whole bytes already in the bit buffer come first.
  while (length != 0 && in->count != 0) {
    *to++ = (BYTE)in->bits;
    BitsDrop(in, 8);
    --length;
  }
  IdatByteReader *reader = &in->bytes;
  while (length != 0) {
    if (reader->left == 0 && !IdatReaderStep(reader)) {
      // The data has ended: the rest reads as zero bytes.
      MemZero(to, length);
      break;
    }
    DWORD run = reader->left < length ? reader->left : length;
    const BYTE *from = reader->position;
    for (DWORD i = 0; i < run; ++i) to[i] = from[i];
    to += run;
    reader->position += run;
    reader->left -= run;
    length -= run;
  }
  return true;
}

// The fixed distance code: 5 bits taken most significant first.
static inline DWORD FixedDistanceCode(BitReader *in) {
  DWORD field = BitsTake(in, 5);
  return ((field & 1) << 4) | ((field & 2) << 2) | (field & 4) | ((field & 8) >> 2) |
         ((field & 16) >> 4);
}

// Literals and matches up to the end of the block. A null distance table
// means the fixed distance code.
static bool InflateSymbols(Inflater *inf, DWORD literalMaxLength, const WORD *distanceTable) {
  BitReader *in = &inf->in;
  BYTE *out = inf->out;
  DWORD written = inf->written;
  const DWORD size = inf->size;
  for (;;) {
    DWORD symbol = BitsDecode(in, inf->literalTable, literalMaxLength);
    if (symbol < 256) {
      // The output must not pass rawSize.
      if (written == size) return false;
      out[written++] = (BYTE)symbol;
      continue;
    }
    if (symbol == 256) break;
    // No code matched (kHuffmanNoSymbol), or 286 and 287, which have no
    // base length.
    if (symbol > 285) return false;
    DWORD index = symbol - 257;
    DWORD lengthExtra = (index < 8 || index == 28) ? 0 : ((index - 8) >> 2) + 1;
    DWORD length = kLengthBase[index] + BitsTake(in, lengthExtra);

    DWORD code = distanceTable ? BitsDecode(in, distanceTable, kInflateMaxCodeLength)
                               : FixedDistanceCode(in);
    // No code matched, or 30 and 31, which have no base distance.
    if (code >= 30) return false;
    DWORD distanceExtra = code < 4 ? 0 : (code - 2) >> 1;
    DWORD distance = kDistanceBase[code] + BitsTake(in, distanceExtra);

    // Only bytes written in this call can be copied, and the copy must not
    // pass rawSize.
    if (distance > written) return false;
    if (length > size - written) return false;
    BYTE *to = out + written;
    const BYTE *from = to - distance;
    written += length;
    if (distance >= 8) {
      // Eight bytes at a time: each unit's source lies wholly before its
      // destination, and no unit passes the end of the match.
      while (length >= 8) {
        *(UnalignedWord *)to = *(const UnalignedWord *)from;
        to += 8;
        from += 8;
        length -= 8;
      }
    }
    // Byte by byte: a distance shorter than the length repeats bytes just
    // written.
    while (length != 0) {
      *to++ = *from++;
      --length;
    }
  }
  inf->written = written;
  return true;
}

// A fixed-code block: the literal/length table from the fixed lengths.
static bool InflateFixed(Inflater *inf) {
  BYTE *lengths = inf->lengths;
  DWORD symbol = 0;
  for (; symbol < 144; ++symbol) lengths[symbol] = 8;
  for (; symbol < 256; ++symbol) lengths[symbol] = 9;
  for (; symbol < 280; ++symbol) lengths[symbol] = 7;
  for (; symbol < 288; ++symbol) lengths[symbol] = 8;
  HuffmanTableBuild(inf->literalTable, lengths, kFixedCounts, 288, kInflateFixedMaxCodeLength);
  return InflateSymbols(inf, kInflateFixedMaxCodeLength, 0);
}

// A dynamic-code block: its three tables, then its symbols.
static bool InflateDynamic(Inflater *inf) {
  BitReader *in = &inf->in;
  DWORD literalCount = BitsTake(in, 5) + 257;  // up to 288, all accepted
  DWORD distanceCount = BitsTake(in, 5) + 1;   // up to 32, all accepted
  DWORD codeLengthCount = BitsTake(in, 4) + 4;

  BYTE codeLengthLengths[kInflateCodeLengthCodes];
  for (DWORD i = 0; i < kInflateCodeLengthCodes; ++i) codeLengthLengths[i] = 0;
  for (DWORD i = 0; i < codeLengthCount; ++i)
    codeLengthLengths[kCodeLengthOrder[i]] = (BYTE)BitsTake(in, 3);
  if (!BuildTable(inf, inf->codeLengthTable, codeLengthLengths, kInflateCodeLengthCodes,
                  kInflateMaxCodeLengthCode))
    return false;

  BYTE *lengths = inf->lengths;
  DWORD total = literalCount + distanceCount;
  DWORD at = 0;
  while (at < total) {
    DWORD symbol = BitsDecode(in, inf->codeLengthTable, kInflateMaxCodeLengthCode);
    if (symbol == kHuffmanNoSymbol) return false;  // no code matched
    if (symbol < 16) {
      lengths[at++] = (BYTE)symbol;
      continue;
    }
    BYTE value = 0;
    DWORD repeat;
    if (symbol == 16) {
      // The previous length again; at the very start there is none: 0.
      if (at != 0) value = lengths[at - 1];
      repeat = 3 + BitsTake(in, 2);
    } else if (symbol == 17) {
      repeat = 3 + BitsTake(in, 3);
    } else {
      repeat = 11 + BitsTake(in, 7);
    }
    // A repeat that runs past the last length is cut there.
    if (repeat > total - at) repeat = total - at;
    while (repeat-- != 0) lengths[at++] = value;
  }

  if (!BuildTable(inf, inf->literalTable, lengths, literalCount, kInflateMaxCodeLength))
    return false;
  if (!BuildTable(inf, inf->distanceTable, lengths + literalCount, distanceCount,
                  kInflateMaxCodeLength))
    return false;
  return InflateSymbols(inf, kInflateMaxCodeLength, inf->distanceTable);
}

// ---------------------------------------------------------------------------

DWORD PngInflate(PngDecoder *decoder) {
  decoder->error = PNG_ERR_BADFILE;  // every failure below leaves this
  Inflater inf;
  inf.in.bits = 0;
  inf.in.count = 0;
  IdatReaderStart(&inf.in.bytes, decoder);
  inf.out = decoder->raw;
  inf.written = 0;
  inf.size = decoder->rawSize;

  // CMF in the low byte, FLG in the high byte. CM must be 8 (deflate),
  // CINFO at most 7, and there must be no preset dictionary. FCHECK and
  // FLEVEL are not examined.
  DWORD header = BitsTake(&inf.in, 16);
  if ((header & 0x0F) != 8) return 0;
  if (((header >> 4) & 0x0F) > 7) return 0;
  if (header & 0x2000) return 0;

  DWORD final = 0;
  while (!final) {
    final = BitsTake(&inf.in, 1);
    DWORD type = BitsTake(&inf.in, 2);
    bool ok;
    if (type == 0) {
      ok = InflateStored(&inf);
    } else if (type == 1) {
      ok = InflateFixed(&inf);
    } else if (type == 2) {
      ok = InflateDynamic(&inf);
    } else {
      ok = false;  // block type 3 is reserved
    }
    if (!ok) return 0;
  }
  // The Adler-32 trailer is neither read nor compared.

  // A stream that ended early leaves the rest of raw unwritten: clear it so
  // that no stale heap bytes reach the bitmap.
  if (inf.written < inf.size) MemZero(inf.out + inf.written, inf.size - inf.written);
  decoder->error = PNG_OK;
  return 1;
}
