// The inflater itself: its bit reader, working storage, blocks and the
// forms of its symbol loop, for the two files that run it. inflate.cpp
// holds PngInflate, with the form of each block as ChooseSymbolLoop picks
// it; inflate_forms.cpp, built into the tools and tests only, forces one
// form on every block that admits it, so that each form is checked on
// every stream and not only on those the chooser sends it. Everything here
// has internal linkage: each of the two gets its own copy.
#ifndef PNG_INFLATE_INFLATER_H
#define PNG_INFLATE_INFLATER_H

#include "png/inflate/inflate.h"

#include <stdint.h>

#include "png/inflate/huffman.h"
#include "png/inflate/idat_reader.h"
#include "png/inflate/symbol_loop.h"

// ---------------------------------------------------------------------------
// Constant tables (RFC 1951 sections 3.2.5 and 3.2.7).

// The order in which the lengths of the code-length alphabet are sent.
static const BYTE kCodeLengthOrder[kInflateCodeLengthCodes] = {
    16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// A length symbol's or distance code's base, its count of extra bits and
// their mask, side by side: one index gives all three, so the distance
// path derives nothing and needs no branch for the codes without extra
// bits. Eight bytes an entry, so that the index scales in the address.
struct alignas(8) MatchCode {
  WORD base;
  WORD mask;  // (1 << extra) - 1
  BYTE extra;
};

// The length symbols 257 to 285.
static constexpr MatchCode kLengthCodes[29] = {
    {3, 0x0, 0}, {4, 0x0, 0}, {5, 0x0, 0}, {6, 0x0, 0}, {7, 0x0, 0},
    {8, 0x0, 0}, {9, 0x0, 0}, {10, 0x0, 0}, {11, 0x1, 1}, {13, 0x1, 1},
    {15, 0x1, 1}, {17, 0x1, 1}, {19, 0x3, 2}, {23, 0x3, 2}, {27, 0x3, 2},
    {31, 0x3, 2}, {35, 0x7, 3}, {43, 0x7, 3}, {51, 0x7, 3}, {59, 0x7, 3},
    {67, 0xF, 4}, {83, 0xF, 4}, {99, 0xF, 4}, {115, 0xF, 4}, {131, 0x1F, 5},
    {163, 0x1F, 5}, {195, 0x1F, 5}, {227, 0x1F, 5}, {258, 0x0, 0},
};

// The distance codes 0 to 29.
static constexpr MatchCode kDistanceCodes[30] = {
    {1, 0x0, 0}, {2, 0x0, 0}, {3, 0x0, 0}, {4, 0x0, 0}, {5, 0x1, 1},
    {7, 0x1, 1}, {9, 0x3, 2}, {13, 0x3, 2}, {17, 0x7, 3}, {25, 0x7, 3},
    {33, 0xF, 4}, {49, 0xF, 4}, {65, 0x1F, 5}, {97, 0x1F, 5}, {129, 0x3F, 6},
    {193, 0x3F, 6}, {257, 0x7F, 7}, {385, 0x7F, 7}, {513, 0xFF, 8}, {769, 0xFF, 8},
    {1025, 0x1FF, 9}, {1537, 0x1FF, 9}, {2049, 0x3FF, 10}, {3073, 0x3FF, 10}, {4097, 0x7FF, 11},
    {6145, 0x7FF, 11}, {8193, 0xFFF, 12}, {12289, 0xFFF, 12}, {16385, 0x1FFF, 13}, {24577, 0x1FFF, 13},
};

// The symbol loop takes a length's extra-bit count by arithmetic (see
// InflateSymbols); it and every mask must say what the tables say.
constexpr bool MatchCodesAgree() {
  for (DWORD index = 0; index < 29; ++index) {
    const DWORD extra = index < 8 || index == 28 ? 0 : ((index - 8) >> 2) + 1;
    if (kLengthCodes[index].extra != extra) return false;
    if (kLengthCodes[index].mask != (1u << extra) - 1) return false;
  }
  for (DWORD code = 0; code < 30; ++code)
    if (kDistanceCodes[code].mask != (1u << kDistanceCodes[code].extra) - 1) return false;
  return true;
}
static_assert(MatchCodesAgree(), "a length or distance code's extra bits disagree");

// Counts per length of the fixed literal/length code: 256-279 take 7 bits,
// 0-143 and 280-287 take 8, 144-255 take 9.
static const WORD kFixedCounts[kInflateFixedMaxCodeLength + 1] = {0, 0, 0, 0, 0, 0, 0, 24, 152, 112};

// ---------------------------------------------------------------------------
// Bit reader: bits are used lowest first; the buffer holds `count` valid bits
// with the next one in bit 0. Above them lie zeros or the stream's next
// bits, already read from the current chunk (see BitsAppendWord). `mirrored`
// holds the same bits in the opposite order, the next one in the top bit:
// Huffman codes are read most significant bit first, so there the next 16
// bits are already in code order.
//
// The buffer is an InflateBitWord (symbol_loop.h): 64 bits where the target
// computes in 64 bits, 32 on i686. A refill leaves kBitsAfterRefill bits or
// more, in whole bytes, and may fill the word.

typedef InflateBitWord BitWord;
const DWORD kBitWordBits = kInflateBitWordBits;
const DWORD kBitsAfterRefill = kBitWordBits - 7;  // 25 on i686, 57 on 64-bit words

struct BitReader {
  BitWord bits;
  BitWord mirrored;
  DWORD count;
  DWORD zeroBytes;  // bytes given past the end of the data, read as zeros
  IdatByteReader bytes;
};

// Each byte's bits reversed and the bytes in reverse order: the whole word
// mirrored.
static inline BitWord MirrorWord(BitWord x) {
  if (sizeof(BitWord) == 8) {
    uint64_t y = __builtin_bswap64(x);
    y = ((y >> 4) & 0x0F0F0F0F0F0F0F0Full) | ((y & 0x0F0F0F0F0F0F0F0Full) << 4);
    y = ((y >> 2) & 0x3333333333333333ull) | ((y & 0x3333333333333333ull) << 2);
    y = ((y >> 1) & 0x5555555555555555ull) | ((y & 0x5555555555555555ull) << 1);
    return (BitWord)y;
  }
  uint32_t y = __builtin_bswap32((uint32_t)x);
  y = ((y >> 4) & 0x0F0F0F0Fu) | ((y & 0x0F0F0F0Fu) << 4);
  y = ((y >> 2) & 0x33333333u) | ((y & 0x33333333u) << 2);
  y = ((y >> 1) & 0x55555555u) | ((y & 0x55555555u) << 1);
  return (BitWord)y;
}

// The next sizeof(BitWord) bytes at p, first byte lowest. On a
// little-endian machine that is one plain (unaligned) load; GCC does not
// merge the byte-by-byte form into one for a 32-bit word.
typedef BitWord __attribute__((may_alias, aligned(1))) UnalignedBitWord;
static inline BitWord LoadWord(const BYTE *p) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  return *(const UnalignedBitWord *)p;
#else
  BitWord word = 0;
  for (DWORD i = 0; i < sizeof(BitWord); ++i) word |= (BitWord)p[i] << (8 * i);
  return word;
#endif
}

// Appends the low `n` bits of `word` (n a multiple of 8, count + n at most
// the word's bits).
static inline void BitsAppend(BitWord *bits, BitWord *mirrored, DWORD *count, BitWord word,
                              DWORD n) {
  *bits |= word << *count;
  *mirrored |= MirrorWord(word) >> *count;
  *count += n;
}

// Appends as many whole bytes of the current chunk as fit, from one word
// read: the caller has made sure sizeof(BitWord) bytes are left in it.
// The whole word goes in unmasked: its bytes past the ones taken land above
// the valid bits, where the next refill puts the very same bytes again, so
// OR-ing them in twice changes nothing. Nothing reads bits above `count`
// for their value (fields are masked, a code's length is decided by its own
// bits alone). The buffer must not be full: count is below the word's bits.
static inline void BitsAppendWord(BitWord *bits, BitWord *mirrored, DWORD *count,
                                  const BYTE **position, DWORD *left) {
  const BitWord word = LoadWord(*position);
  *bits |= word << *count;
  *mirrored |= MirrorWord(word) >> *count;
  const DWORD take = (kBitWordBits - *count) >> 3;
  *position += take;
  *left -= take;
  *count += 8 * take;
}

// Fills the buffer to kBitsAfterRefill bits or more, in whole bytes so that
// count % 8 is always the part of a byte not used yet. Past the end of the
// data the reader gives zero bytes, which is what the stream is then read as.
static void BitsRefill(BitReader *in) {
  IdatByteReader *reader = &in->bytes;
  if (reader->left >= sizeof(BitWord)) {
    BitsAppendWord(&in->bits, &in->mirrored, &in->count, &reader->position, &reader->left);
    return;
  }
  // Near a chunk boundary: byte by byte through the chunk step.
  while (in->count <= kBitWordBits - 8) {
    BYTE next = 0;
    if (reader->left != 0 || IdatReaderStep(reader)) {
      reader->left--;
      next = *reader->position++;
    } else {
      in->zeroBytes++;
    }
    BitsAppend(&in->bits, &in->mirrored, &in->count, next, 8);
  }
}

// Makes sure at least n bits (n at most kBitsAfterRefill) are in the buffer.
static inline void BitsNeed(BitReader *in, DWORD n) {
  if (in->count < n) BitsRefill(in);
}

static inline void BitsDrop(BitReader *in, DWORD n) {
  in->bits >>= n;
  in->mirrored <<= n;
  in->count -= n;
}

// A field of n bits (0 to 16), first bit taken in bit 0.
static inline DWORD BitsTake(BitReader *in, DWORD n) {
  BitsNeed(in, n);
  DWORD value = (DWORD)in->bits & ((1u << n) - 1);
  BitsDrop(in, n);
  return value;
}

// The next 16 bits in code order, first bit taken in bit 15.
static inline DWORD BitsPeek16(BitWord mirrored) { return DWORD(mirrored >> (kBitWordBits - 16)); }

// A Huffman code through `table`, whose first used length is `shortest`.
template <DWORD kMaxLength>
static inline DWORD BitsDecode(BitReader *in, const WORD *table, DWORD shortest) {
  BitsNeed(in, kMaxLength);
  DWORD used;
  DWORD symbol = HuffmanDecodeAligned<kMaxLength>(table, shortest, BitsPeek16(in->mirrored), &used);
  if (symbol != kHuffmanNoSymbol) BitsDrop(in, used);
  return symbol;
}

// ---------------------------------------------------------------------------
// Working storage of one call.

// What the symbol loop gives when it fails, before DiagnoseSymbols names
// the cause (PngInflate, which needs no cause, leaves it at that).
const DWORD INFLATE_FAULT_SYMBOLS = 0xFFFFFFFFu;

struct Inflater {
  BitReader in;
  BYTE *out;      // the raw buffer: output and history
  DWORD written;  // bytes written so far
  DWORD size;     // rawSize, which the output must never pass
  BYTE lengths[kInflateMaxLiteralCodes + kInflateMaxDistanceCodes];
  WORD counts[kInflateMaxCodeLength + 1];
  WORD codeLengthTable[HUFFMAN_TABLE_CELLS(kInflateMaxCodeLengthCode, kInflateCodeLengthCodes)];
  // Shortest length in use in each table, where its searches start.
  DWORD literalShortest;
  DWORD distanceShortest;
  DWORD codeLengthShortest;
  // Longest length in use in the literal/length and distance tables: a
  // code is decided by that many bits, so the symbol loop needs no more.
  DWORD literalLongest;
  DWORD distanceLongest;
  // The literal/length and distance tables, each with its search for
  // HuffmanDecodeComplete (see HuffmanShiftLimits).
  HuffmanSearch literalSearch;
  HuffmanSearch distanceSearch;
  // What ChooseSymbolLoop reads of the block's two codes.
  CodeShape literalShape;
  CodeShape distanceShape;
  DWORD loopsRun;  // a bit per InflateSymbolLoop form that decoded a block
  // Set for the second reading of a stream whose symbols failed: every
  // block's symbols then go through DiagnoseSymbols, which names the cause.
  bool diagnose;
};

// Counts the n lengths and builds their table. False for an over-subscribed
// set, whose limits would not fit an entry and could lead decoding outside
// the table. With `shape`, also what ChooseSymbolLoop needs of the code.
static bool BuildTable(Inflater *inf, WORD *table, const BYTE *lengths, DWORD n,
                       DWORD maxLength, DWORD *shortest, CodeShape *shape = nullptr) {
  for (DWORD length = 0; length <= kInflateMaxCodeLength; ++length) inf->counts[length] = 0;
  for (DWORD symbol = 0; symbol < n; ++symbol) inf->counts[lengths[symbol]]++;
  inf->counts[0] = 0;
  if (HuffmanCountsOverSubscribed(inf->counts, maxLength)) return false;
  HuffmanTableBuild(table, lengths, inf->counts, n, maxLength);
  *shortest = HuffmanShortestLength(inf->counts, maxLength);
  if (shape) MeasureCode(table, inf->counts, n, maxLength, shape);
  return true;
}

// An unaligned 8-byte unit for match copies, without a library call.
typedef uint64_t __attribute__((may_alias, aligned(1))) UnalignedWord;

// ---------------------------------------------------------------------------
// Blocks.

// A stored block: LEN bytes straight from the byte source.
static DWORD InflateStored(Inflater *inf) {
  BitReader *in = &inf->in;
  BitsDrop(in, in->count & 7);  // to a byte boundary; a whole byte stays
  DWORD length = BitsTake(in, 16);
  DWORD check = BitsTake(in, 16);
  // NLEN must be the ones' complement of LEN.
  if ((length ^ 0xFFFFu) != check) return INFLATE_FAULT_STORED_LENGTH;
  // The output must not pass rawSize.
  if (length > inf->size - inf->written) return INFLATE_FAULT_OUTPUT_OVERFLOW;
  BYTE *to = inf->out + inf->written;
  inf->written += length;
  // Whole bytes already in the bit buffer come first.
  while (length != 0 && in->count != 0) {
    *to++ = (BYTE)in->bits;
    BitsDrop(in, 8);
    --length;
  }
  IdatByteReader *reader = &in->bytes;
  // The rest comes straight from the chunks, so the bytes read ahead above
  // the (now empty) buffer are not the stream's next ones any more.
  if (length != 0) {
    in->bits = 0;
    in->mirrored = 0;
  }
  while (length != 0) {
    if (reader->left == 0 && !IdatReaderStep(reader)) {
      // The data has ended: the rest reads as zero bytes.
      MemZero(to, length);
      in->zeroBytes += length;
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
  return INFLATE_FAULT_NONE;
}

// Copies a match of `length` bytes from `distance` bytes back. `slack` is
// how many bytes past the match's end may be written as well (still inside
// raw, and rewritten or cleared later): with 8 to spare the copy goes in
// whole 8-byte units, else byte by byte.
static inline void CopyMatch(BYTE *to, DWORD distance, DWORD length, DWORD slack) {
  const BYTE *from = to - distance;
  // The offsets into the match as wide as an address: a 32-bit one costs
  // 64-bit hosts a widening move in every unit's address.
  if (slack >= 8 && distance >= 8) {
    // The common case: one or two units cover most matches. Each unit's
    // source lies wholly before its destination.
    *(UnalignedWord *)to = *(const UnalignedWord *)from;
    uintptr_t done = 8;
    if (slack >= 16) {
      *(UnalignedWord *)(to + 8) = *(const UnalignedWord *)(from + 8);
      done = 16;
    }
    for (; done < length; done += 8)
      *(UnalignedWord *)(to + done) = *(const UnalignedWord *)(from + done);
    return;
  }
  if (slack >= 8) {
    if (distance == 1) {
      // A run of one byte: the byte in every lane.
      const uint64_t run = 0x0101010101010101ull * *from;
      for (uintptr_t done = 0; done < length; done += 8) *(UnalignedWord *)(to + done) = run;
      return;
    }
    // A short period: the match repeats the `distance` bytes before it, so
    // any whole number of periods back holds the same bytes. The first
    // `period - distance` bytes go singly, so that a span of `period`
    // (at least 8) bytes of the pattern lies behind; then 8-byte units
    // from `period` back never read what they write.
    const DWORD period = distance * ((8 + distance - 1) / distance);
    DWORD head = period - distance;
    if (head > length) head = length;
    for (DWORD i = 0; i < head; ++i) to[i] = from[i];
    for (uintptr_t done = head; done < length; done += 8)
      *(UnalignedWord *)(to + done) = *(const UnalignedWord *)(to + done - period);
    return;
  }
  // Near the end of raw: exactly `length` bytes, one at a time (a distance
  // shorter than the length repeats bytes just written).
  for (DWORD i = 0; i < length; ++i) to[i] = from[i];
}

// Literals and matches up to the end of the block. kFixedDistance: the
// distance codes are the fixed 5-bit ones, read straight from the mirrored
// bits; else they go through the distance table.
//
// The bit reader lives in locals here: the output is written through a byte
// pointer, which may alias anything, so fields behind a pointer would be
// reloaded after every byte. The buffer is topped up only when it runs
// low, so one refill serves several symbols on 64-bit hosts (56 bits or
// more) and one to three on i686 (24 or more).
//
// kComplete: both codes are complete (the fixed ones are), and decoding
// takes HuffmanDecodeComplete; incomplete codes, which a stream may hold
// (one distance code of length 1 is common), take HuffmanDecodeAligned.
// A complete dynamic block is only sent here when its tables hold no
// symbol without a base (literal/length 286 and 287, distance 30 and 31),
// so every decoded symbol is valid and needs no test.
//
// kLiteralGroups, kDistanceGroups: how many counted groups the complete
// codes' searches start with (HuffmanDecodeComplete). The form, and with it
// all of these, is chosen per block by ChooseSymbolLoop (symbol_loop.h).
//
// Each form is a function of its own, never inlined: GCC's register
// allocation of the loop then depends on the loop alone, not on which
// caller it lands in.
template <InflateSymbolLoop kLoop>
__attribute__((noinline)) static bool InflateSymbols(Inflater *inf) {
  static_assert(kSymbolLoopBuilt[kLoop], "a form not built for this word size");
  constexpr SymbolLoopForm kForm = kSymbolLoopForms[kLoop];
  // Counting takes a complete code: its search runs without a bound.
  static_assert(kForm.complete || (kForm.literalGroups == 0 && kForm.distanceGroups == 0),
                "counted groups only for complete codes");
  static_assert(kForm.literalGroups < 2 || kInflateBitWordBits == 32,
                "a second counted group only with a 32-bit word");
  static_assert(kForm.distanceGroups <= 1 && !(kForm.fixedDistance && kForm.distanceGroups != 0),
                "the distance search counts one group at most, and none when read as 5 bits");
  constexpr DWORD kLiteralMax = kForm.literalMax;
  constexpr bool kFixedDistance = kForm.fixedDistance;
  constexpr bool kComplete = kForm.complete;
  constexpr DWORD kLiteralGroups = kForm.literalGroups;
  constexpr DWORD kDistanceGroups = kForm.distanceGroups;
  const bool kSymbolsValid = kComplete && !kFixedDistance;
  const WORD *const literalTable = inf->literalSearch.table;
  const WORD *const distanceTable = inf->distanceSearch.table;
  const DWORD literalShortest = inf->literalShortest;
  const DWORD distanceShortest = inf->distanceShortest;
  // Bits to have in the buffer before a literal/length code, and before a
  // length's extra bits (up to 5) with a distance code (and on 64-bit hosts
  // the distance's extra bits, up to 13, as well). A 32-bit buffer refills
  // for the longest codes the block's tables use, which spares refills when
  // they are shorter than 15 bits; a 64-bit one seldom refills anyway.
  const bool kWide = kBitsAfterRefill >= 33;
  const DWORD literalNeed = kWide ? kLiteralMax : inf->literalLongest;
  const DWORD matchNeed = kWide ? 33 : 5 + inf->distanceLongest;
  const HuffmanSearch *const literalSearch = &inf->literalSearch;
  const HuffmanSearch *const distanceSearch = &inf->distanceSearch;
  // The output as pointers, which keeps fewer values live in the loop.
  BYTE *const out = inf->out;
  BYTE *const outEnd = out + inf->size;
  BYTE *to = out + inf->written;
  // Below farEnd a match of any length leaves kFarSlack bytes of raw behind it.
  const DWORD kFarSlack = 16;
  BYTE *const farEnd = inf->size >= 258 + kFarSlack ? outEnd - (258 + kFarSlack) : out;

  BitWord bits = inf->in.bits;
  BitWord mirrored = inf->in.mirrored;
  DWORD count = inf->in.count;
  const BYTE *position = inf->in.bytes.position;
  // The current chunk as two addresses instead of a count, so that a fast
  // refill only moves `position`: chunkEnd to give `left` back, wordLimit
  // (0 when fewer than sizeof(BitWord) bytes are left) for the test.
  uintptr_t chunkEnd, wordLimit;
#define SET_CHUNK_BOUNDS()                                                         \
  do {                                                                             \
    const DWORD left = inf->in.bytes.left;                                         \
    chunkEnd = uintptr_t(position) + left;                                         \
    wordLimit = left >= sizeof(BitWord) ? chunkEnd - sizeof(BitWord) + 1 : 0;      \
  } while (0)
  SET_CHUNK_BOUNDS();

  // Tops the buffer up to kBitsAfterRefill bits or more: from the current
  // chunk in one word read when it has that many bytes left, else through
  // the shared slow path (chunk boundaries, the end of the data).
#define REFILL()                                                  \
  do {                                                            \
    if (uintptr_t(position) < wordLimit) {                            \
      DWORD unusedLeft = 0;                                           \
      BitsAppendWord(&bits, &mirrored, &count, &position, &unusedLeft); \
    } else {                                                          \
      inf->in.bits = bits;                                            \
      inf->in.mirrored = mirrored;                                    \
      inf->in.count = count;                                          \
      inf->in.bytes.position = position;                              \
      inf->in.bytes.left = DWORD(chunkEnd - uintptr_t(position));     \
      BitsRefill(&inf->in);                                           \
      bits = inf->in.bits;                                            \
      mirrored = inf->in.mirrored;                                    \
      count = inf->in.count;                                          \
      position = inf->in.bytes.position;                              \
      SET_CHUNK_BOUNDS();                                             \
    }                                                                 \
  } while (0)

  // The counted groups decide most codes from their first few bits, so
  // before them a 32-bit buffer need hold only those: it then refills less
  // often and with more bytes at a time, and its test mispredicts less. A
  // longer code waits for the rest. A 64-bit buffer seldom refills anyway.
  DWORD countedNeed = literalNeed;
  if constexpr (!kWide && kLiteralGroups != 0)
    countedNeed = literalSearch->length[HuffmanLastCountedPlace<kLiteralGroups>()];

  bool ok = true;
  for (;;) {
    // Enough for the longest literal/length code, or for the counted
    // search's lengths.
    if (count < countedNeed) REFILL();
#define DROP(n) (bits >>= (n), mirrored <<= (n), count -= (n))
    DWORD used = 0;
    DWORD symbol;
    if constexpr (kLiteralGroups != 0) {
      symbol = HuffmanDecodeGroups<kLiteralGroups>(literalSearch, mirrored, &used);
      if (symbol == kHuffmanNoSymbol) {
        if (!kWide && count < literalNeed) REFILL();
        symbol = HuffmanDecodeFrom<kLiteralMax, HuffmanLastCountedPlace<kLiteralGroups>() + 1>(
            literalSearch, mirrored, &used);
      }
    } else if constexpr (kComplete) {
      symbol = HuffmanDecodeComplete<kLiteralMax, 0>(literalSearch, mirrored, &used);
    } else {
      symbol = HuffmanDecodeAligned<kLiteralMax>(literalTable, literalShortest,
                                                 BitsPeek16(mirrored), &used);
    }
    DROP(used);  // 0 when no code matched, which fails below anyway
    if (symbol < 256) {
      // The output must not pass rawSize.
      if (to == outEnd) { ok = false; break; }
      *to++ = (BYTE)symbol;
      continue;
    }
    if (symbol == 256) break;
    // No code matched (kHuffmanNoSymbol), or 286 and 287, which have no
    // base length.
    if (!kSymbolsValid && symbol > 285) { ok = false; break; }
    // Enough for the length's extra bits and the longest distance code,
    // 5 + 15, and on 64-bit hosts for the distance's extra bits too.
    if (count < matchNeed) REFILL();
    const DWORD index = symbol - 257;
    DWORD length;
    if (index < 8) {
      // 257 to 264, the commonest: base lengths 3 to 10, no extra bits.
      length = index + 3;
    } else {
      // The count by arithmetic, not from the table: with the table GCC's
      // x86-64 register allocation of this loop cost every literal of the
      // photo an instruction more.
      const DWORD lengthExtra = index == 28 ? 0 : ((index - 8) >> 2) + 1;
      length = kLengthCodes[index].base + ((DWORD)bits & ((1u << lengthExtra) - 1));
      DROP(lengthExtra);
    }

    // The distance code, which leaves the buffer with its extra bits.
    DWORD code;
    if (kFixedDistance) {
      code = DWORD(mirrored >> (kBitWordBits - 5));  // the 5-bit code, first bit highest
      used = 5;
    } else {
      if constexpr (kComplete && kDistanceGroups != 0)
        code = HuffmanDecodeDistance<kInflateMaxCodeLength>(distanceSearch,
                                                            mirrored, &used);
      else if constexpr (kComplete)
        code = HuffmanDecodeComplete<kInflateMaxCodeLength, 0>(distanceSearch,
                                                               mirrored, &used);
      else
        code = HuffmanDecodeAligned<kInflateMaxCodeLength>(distanceTable, distanceShortest,
                                                           BitsPeek16(mirrored), &used);
      if (!kSymbolsValid && code == kHuffmanNoSymbol) { ok = false; break; }
    }
    // 30 and 31 have no base distance.
    if (!kSymbolsValid && code >= 30) { ok = false; break; }
    const MatchCode distanceCode = kDistanceCodes[code];
    const DWORD distanceExtra = distanceCode.extra;
    DWORD distance;
    // The code and its extra bits leave together when both are there,
    // which a 64-bit buffer always holds (fewer values live at once, which
    // on i686 keeps them in registers); else a refill comes between them.
    if (kBitsAfterRefill >= 33 || count >= used + distanceExtra) {
      distance = distanceCode.base + ((DWORD)(bits >> used) & distanceCode.mask);
      DROP(used + distanceExtra);
    } else {
      DROP(used);
      REFILL();
      distance = distanceCode.base + ((DWORD)bits & distanceCode.mask);
      DROP(distanceExtra);
    }
#undef DROP
#undef REFILL

    // Only bytes written in this call can be copied.
    if (distance > DWORD(to - out)) { ok = false; break; }
    if (to < farEnd) {
      // Far from the end of raw, the usual case: the longest match and the
      // 16 bytes a unit copy may write past it fit, so nothing is tested.
      CopyMatch(to, distance, length, kFarSlack);
    } else {
      // Near the end: the copy must not pass rawSize.
      const DWORD room = DWORD(outEnd - to);
      if (length > room) { ok = false; break; }
      CopyMatch(to, distance, length, room - length);
    }
    to += length;
  }
  inf->in.bits = bits;
  inf->in.mirrored = mirrored;
  inf->in.count = count;
  inf->in.bytes.position = position;
  inf->in.bytes.left = DWORD(chunkEnd - uintptr_t(position));
#undef SET_CHUNK_BOUNDS
  inf->written = DWORD(to - out);
  return ok;
}

// A block's symbols read once more, when a first reading of the stream
// failed in them: one code at a time with the plain search (HuffmanDecode)
// up to the symbol where InflateSymbols stopped, to name the cause. So the
// symbol loop keeps a single exit for bad data and carries nothing for the
// cause. It writes no bytes (the first reading wrote the same ones), only
// counts them.
__attribute__((noinline, cold)) static DWORD DiagnoseSymbols(Inflater *inf, DWORD literalMax,
                                                             bool fixedDistance) {
  BitReader &in = inf->in;
  DWORD &written = inf->written;
  for (;;) {
    BitsNeed(&in, kInflateMaxCodeLength);
    DWORD used;
    const DWORD symbol = HuffmanDecode(inf->literalSearch.table, literalMax, in.bits, &used);
    if (symbol == kHuffmanNoSymbol) return INFLATE_FAULT_INVALID_CODE;
    BitsDrop(&in, used);
    if (symbol < 256) {
      if (written == inf->size) return INFLATE_FAULT_OUTPUT_OVERFLOW;
      ++written;
      continue;
    }
    if (symbol == 256) return INFLATE_FAULT_NONE;
    if (symbol > 285) return INFLATE_FAULT_INVALID_LENGTH;
    const DWORD index = symbol - 257;
    const DWORD length = kLengthCodes[index].base + BitsTake(&in, kLengthCodes[index].extra);
    DWORD code;
    if (fixedDistance) {
      // The 5-bit code, first bit highest.
      const DWORD reversed = BitsTake(&in, 5);
      code = 0;
      for (DWORD i = 0; i < 5; ++i) code |= ((reversed >> i) & 1) << (4 - i);
    } else {
      BitsNeed(&in, kInflateMaxCodeLength);
      code = HuffmanDecode(inf->distanceSearch.table, kInflateMaxCodeLength, in.bits, &used);
      if (code == kHuffmanNoSymbol) return INFLATE_FAULT_INVALID_CODE;
      BitsDrop(&in, used);
    }
    if (code >= 30) return INFLATE_FAULT_INVALID_DISTANCE;
    const DWORD distance = kDistanceCodes[code].base + BitsTake(&in, kDistanceCodes[code].extra);
    if (distance > written) return INFLATE_FAULT_DISTANCE_TOO_FAR;
    if (length > inf->size - written) return INFLATE_FAULT_OUTPUT_OVERFLOW;
    written += length;
  }
}

// Runs the chosen form over the block's symbols. Each form is its own copy
// of the loop; a form the word size rules out is not even built.
static DWORD RunSymbolLoop(Inflater *inf, InflateSymbolLoop loop) {
  inf->loopsRun |= 1u << loop;
  bool ok = false;
  switch (loop) {
    case INFLATE_LOOP_FIXED: ok = InflateSymbols<INFLATE_LOOP_FIXED>(inf); break;
    case INFLATE_LOOP_ANY: ok = InflateSymbols<INFLATE_LOOP_ANY>(inf); break;
    case INFLATE_LOOP_CHAINS: ok = InflateSymbols<INFLATE_LOOP_CHAINS>(inf); break;
    case INFLATE_LOOP_COUNTED_DISTANCE:
      ok = InflateSymbols<INFLATE_LOOP_COUNTED_DISTANCE>(inf);
      break;
    case INFLATE_LOOP_COUNTED_LITERALS:
      ok = InflateSymbols<INFLATE_LOOP_COUNTED_LITERALS>(inf);
      break;
    case INFLATE_LOOP_TWO_GROUPS:
      if constexpr (kSymbolLoopBuilt[INFLATE_LOOP_TWO_GROUPS])
        ok = InflateSymbols<INFLATE_LOOP_TWO_GROUPS>(inf);
      break;
    case INFLATE_LOOP_FORMS:
      break;
  }
  return ok ? INFLATE_FAULT_NONE : INFLATE_FAULT_SYMBOLS;
}

// A fixed-code block: the literal/length table from the fixed lengths.
static DWORD InflateFixed(Inflater *inf) {
  BYTE *lengths = inf->lengths;
  DWORD symbol = 0;
  for (; symbol < 144; ++symbol) lengths[symbol] = 8;
  for (; symbol < 256; ++symbol) lengths[symbol] = 9;
  for (; symbol < 280; ++symbol) lengths[symbol] = 7;
  for (; symbol < 288; ++symbol) lengths[symbol] = 8;
  HuffmanTableBuild(inf->literalSearch.table, lengths, kFixedCounts, 288, kInflateFixedMaxCodeLength);
  inf->literalShortest = HuffmanShortestLength(kFixedCounts, kInflateFixedMaxCodeLength);
  inf->literalLongest = kInflateFixedMaxCodeLength;
  inf->distanceLongest = 5;
  HuffmanShiftLimits(&inf->literalSearch, inf->literalShortest, kInflateFixedMaxCodeLength);
  if (inf->diagnose) return DiagnoseSymbols(inf, kInflateFixedMaxCodeLength, true);
  return RunSymbolLoop(inf, INFLATE_LOOP_FIXED);
}

// A dynamic-code block: its three tables, then its symbols. kForm is
// INFLATE_LOOP_FORMS for the form ChooseSymbolLoop picks, or a form that
// takes the place of every form for complete codes (see InflateImageDataAs).
template <DWORD kForm>
static DWORD InflateDynamic(Inflater *inf) {
  BitReader *in = &inf->in;
  DWORD literalCount = BitsTake(in, 5) + 257;  // up to 288, all accepted
  DWORD distanceCount = BitsTake(in, 5) + 1;   // up to 32, all accepted
  DWORD codeLengthCount = BitsTake(in, 4) + 4;

  BYTE codeLengthLengths[kInflateCodeLengthCodes];
  for (DWORD i = 0; i < kInflateCodeLengthCodes; ++i) codeLengthLengths[i] = 0;
  for (DWORD i = 0; i < codeLengthCount; ++i)
    codeLengthLengths[kCodeLengthOrder[i]] = (BYTE)BitsTake(in, 3);
  if (!BuildTable(inf, inf->codeLengthTable, codeLengthLengths, kInflateCodeLengthCodes,
                  kInflateMaxCodeLengthCode, &inf->codeLengthShortest))
    return INFLATE_FAULT_OVER_SUBSCRIBED;

  BYTE *lengths = inf->lengths;
  DWORD total = literalCount + distanceCount;
  DWORD at = 0;
  while (at < total) {
    DWORD symbol = BitsDecode<kInflateMaxCodeLengthCode>(in, inf->codeLengthTable,
                                                         inf->codeLengthShortest);
    if (symbol == kHuffmanNoSymbol) return INFLATE_FAULT_INVALID_CODE;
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

  if (!BuildTable(inf, inf->literalSearch.table, lengths, literalCount, kInflateMaxCodeLength,
                  &inf->literalShortest, &inf->literalShape))
    return INFLATE_FAULT_OVER_SUBSCRIBED;
  if (!BuildTable(inf, inf->distanceSearch.table, lengths + literalCount, distanceCount,
                  kInflateMaxCodeLength, &inf->distanceShortest, &inf->distanceShape))
    return INFLATE_FAULT_OVER_SUBSCRIBED;
  inf->literalLongest = inf->literalShape.longest;
  inf->distanceLongest = inf->distanceShape.longest;
  if (inf->diagnose) return DiagnoseSymbols(inf, kInflateMaxCodeLength, false);
  InflateSymbolLoop loop = ChooseSymbolLoop(inf->literalShape, inf->distanceShape);
  if constexpr (kForm != INFLATE_LOOP_FORMS) {
    if (loop != INFLATE_LOOP_ANY) loop = InflateSymbolLoop(kForm);
  }
  if (loop != INFLATE_LOOP_ANY) {
    HuffmanShiftLimits(&inf->literalSearch, inf->literalShortest, kInflateMaxCodeLength);
    HuffmanShiftLimits(&inf->distanceSearch, inf->distanceShortest, kInflateMaxCodeLength);
  }
  return RunSymbolLoop(inf, loop);
}

// ---------------------------------------------------------------------------

// The zlib header and the blocks up to the final one; sets *finalEnded
// when that block ended.
template <DWORD kForm>
static DWORD InflateStream(Inflater *inf, DWORD *finalEnded) {
  // CMF in the low byte, FLG in the high byte. CM must be 8 (deflate),
  // CINFO at most 7, and there must be no preset dictionary. FCHECK and
  // FLEVEL are not examined.
  DWORD header = BitsTake(&inf->in, 16);
  if ((header & 0x0F) != 8) return INFLATE_FAULT_BAD_METHOD;
  if (((header >> 4) & 0x0F) > 7) return INFLATE_FAULT_BAD_WINDOW;
  if (header & 0x2000) return INFLATE_FAULT_PRESET_DICTIONARY;

  DWORD final = 0;
  while (!final) {
    final = BitsTake(&inf->in, 1);
    DWORD type = BitsTake(&inf->in, 2);
    DWORD fault;
    if (type == 0) {
      fault = InflateStored(inf);
    } else if (type == 1) {
      fault = InflateFixed(inf);
    } else if (type == 2) {
      fault = InflateDynamic<kForm>(inf);
    } else {
      fault = INFLATE_FAULT_RESERVED_BLOCK;
    }
    if (fault != INFLATE_FAULT_NONE) return fault;
  }
  *finalEnded = 1;
  // The Adler-32 trailer is neither read nor compared.
  return INFLATE_FAULT_NONE;
}

// Where the stream stopped, from the bit reader once it has: zero bits
// from past the data were used when more were given than the buffer still
// holds unused.
static void NoteEnd(const Inflater *inf, DWORD fault, DWORD finalEnded, InflateEnd *end) {
  const BitReader *in = &inf->in;
  end->fault = fault;
  end->finalBlockEnded = finalEnded;
  end->dataEnded = 8 * in->zeroBytes > in->count;
  end->written = inf->written;
  end->reader = in->bytes;
  end->zeroBytes = in->zeroBytes;
  end->unusedBits = in->count;
  end->symbolLoops = inf->loopsRun;
}

static void InflaterStart(Inflater *inf, PngDecoder *decoder, bool diagnose) {
  inf->in.bits = 0;
  inf->in.mirrored = 0;
  inf->in.count = 0;
  inf->in.zeroBytes = 0;
  IdatReaderStart(&inf->in.bytes, decoder);
  inf->out = decoder->raw;
  inf->written = 0;
  inf->size = decoder->rawSize;
  inf->loopsRun = 0;
  inf->diagnose = diagnose;
}

// The body of InflateImageData, with the form of each dynamic block as
// ChooseSymbolLoop picks it (kForm INFLATE_LOOP_FORMS) or forced: the
// blocks it sends to any form for complete codes go to kForm instead, the
// others to INFLATE_LOOP_ANY as always, and fixed blocks to
// INFLATE_LOOP_FIXED. Always inlined, so that InflateImageData is this
// body itself, with no call between.
template <DWORD kForm>
__attribute__((always_inline)) static inline DWORD InflateImageDataAs(PngDecoder *decoder,
                                                                      InflateEnd *end,
                                                                      bool nameCause) {
  static_assert(kForm == INFLATE_LOOP_FORMS || SymbolLoopForcible(kForm),
                "a form for dynamic blocks, built for this word size");
  decoder->error = PNG_ERR_BADFILE;  // every failure below leaves this
  Inflater inf;
  InflaterStart(&inf, decoder, false);
  DWORD finalEnded = 0;
  DWORD fault = InflateStream<kForm>(&inf, &finalEnded);
  if (fault == INFLATE_FAULT_SYMBOLS && nameCause) {
    const DWORD loopsRun = inf.loopsRun;
    InflaterStart(&inf, decoder, true);
    inf.loopsRun = loopsRun;
    fault = InflateStream<kForm>(&inf, &finalEnded);
  }
  NoteEnd(&inf, fault, finalEnded, end);
  if (fault != INFLATE_FAULT_NONE) return 0;

  // A stream that ended early leaves the rest of raw unwritten: clear it so
  // that no stale heap bytes reach the bitmap.
  if (inf.written < inf.size) MemZero(inf.out + inf.written, inf.size - inf.written);
  decoder->error = PNG_OK;
  return 1;
}

#endif  // PNG_INFLATE_INFLATER_H
