#include "png/inflate/inflate_reference.h"

#include "png/inflate/idat_reader.h"

// The tables of RFC 1951 section 3.2.5, written out again rather than
// shared with the fast inflater, so that a wrong entry there shows.
static const WORD kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                     31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
static const BYTE kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                      2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
static const WORD kDistanceBase[30] = {1,    2,    3,    4,    5,    7,     9,     13,    17,  25,
                                       33,   49,   65,   97,   129,  193,   257,   385,   513, 769,
                                       1025, 1537, 2049, 3073, 4097, 6145,  8193,  12289, 16385, 24577};
static const BYTE kDistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                        6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
static const BYTE kOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

const DWORD kMaxBits = 15;
const DWORD kMaxSymbols = 288;

struct ReferenceState {
  IdatByteReader reader;
  DWORD zeroBytes;  // bytes given past the end of the data, as zeros
  DWORD bitBuffer;  // bits fetched and not used, the next in bit 0
  DWORD bitCount;
  BYTE *out;
  DWORD written;
  DWORD size;
};

// A canonical code as counts per length and its symbols in code order.
struct ReferenceCode {
  WORD count[kMaxBits + 1];
  WORD symbol[kMaxSymbols];
};

static BYTE NextByte(ReferenceState *s) {
  if (s->reader.left == 0 && !IdatReaderStep(&s->reader)) {
    s->zeroBytes++;
    return 0;
  }
  s->reader.left--;
  return *s->reader.position++;
}

// Fetches whole bytes until n bits (at most 24) are there, using none.
static void Fetch(ReferenceState *s, DWORD n) {
  while (s->bitCount < n) {
    s->bitBuffer |= DWORD(NextByte(s)) << s->bitCount;
    s->bitCount += 8;
  }
}

static void Use(ReferenceState *s, DWORD n) {
  s->bitBuffer >>= n;
  s->bitCount -= n;
}

// An n-bit field (0 to 16), first bit lowest.
static DWORD Bits(ReferenceState *s, DWORD n) {
  Fetch(s, n);
  const DWORD value = s->bitBuffer & ((1u << n) - 1);
  Use(s, n);
  return value;
}

// Builds the code of n lengths; false when they use more codes than
// exist. An incomplete code is taken: its unused codes fail in Decode.
static bool BuildCode(ReferenceCode *code, const BYTE *lengths, DWORD n) {
  for (DWORD length = 0; length <= kMaxBits; ++length) code->count[length] = 0;
  for (DWORD symbol = 0; symbol < n; ++symbol) code->count[lengths[symbol]]++;
  code->count[0] = 0;
  int left = 1;
  for (DWORD length = 1; length <= kMaxBits; ++length) {
    left = 2 * left - code->count[length];
    if (left < 0) return false;
  }
  WORD offset[kMaxBits + 1];
  offset[1] = 0;
  for (DWORD length = 1; length < kMaxBits; ++length)
    offset[length + 1] = WORD(offset[length] + code->count[length]);
  for (DWORD symbol = 0; symbol < n; ++symbol)
    if (lengths[symbol] != 0) code->symbol[offset[lengths[symbol]]++] = WORD(symbol);
  return true;
}

// One symbol, a bit at a time, most significant first. No bit is used
// when no code matches.
static DWORD Decode(ReferenceState *s, const ReferenceCode *code, DWORD *symbol) {
  DWORD value = 0;  // the bits so far
  DWORD first = 0;  // the first code of this length
  DWORD index = 0;  // where this length's symbols start
  for (DWORD length = 1; length <= kMaxBits; ++length) {
    Fetch(s, length);
    value |= (s->bitBuffer >> (length - 1)) & 1;
    const DWORD count = code->count[length];
    if (value - first < count) {
      Use(s, length);
      *symbol = code->symbol[index + value - first];
      return INFLATE_FAULT_NONE;
    }
    index += count;
    first = (first + count) << 1;
    value <<= 1;
  }
  return INFLATE_FAULT_INVALID_CODE;
}

static DWORD Stored(ReferenceState *s) {
  Use(s, s->bitCount & 7);
  const DWORD length = Bits(s, 16);
  if (Bits(s, 16) != (length ^ 0xFFFFu)) return INFLATE_FAULT_STORED_LENGTH;
  if (length > s->size - s->written) return INFLATE_FAULT_OUTPUT_OVERFLOW;
  for (DWORD i = 0; i < length; ++i) s->out[s->written++] = BYTE(Bits(s, 8));
  return INFLATE_FAULT_NONE;
}

static DWORD Symbols(ReferenceState *s, const ReferenceCode *literal,
                     const ReferenceCode *distance) {
  for (;;) {
    DWORD symbol;
    DWORD fault = Decode(s, literal, &symbol);
    if (fault != INFLATE_FAULT_NONE) return fault;
    if (symbol < 256) {
      if (s->written == s->size) return INFLATE_FAULT_OUTPUT_OVERFLOW;
      s->out[s->written++] = BYTE(symbol);
      continue;
    }
    if (symbol == 256) return INFLATE_FAULT_NONE;
    if (symbol > 285) return INFLATE_FAULT_INVALID_LENGTH;
    const DWORD length = kLengthBase[symbol - 257] + Bits(s, kLengthExtra[symbol - 257]);
    DWORD code;
    fault = Decode(s, distance, &code);
    if (fault != INFLATE_FAULT_NONE) return fault;
    if (code >= 30) return INFLATE_FAULT_INVALID_DISTANCE;
    const DWORD back = kDistanceBase[code] + Bits(s, kDistanceExtra[code]);
    if (back > s->written) return INFLATE_FAULT_DISTANCE_TOO_FAR;
    if (length > s->size - s->written) return INFLATE_FAULT_OUTPUT_OVERFLOW;
    for (DWORD i = 0; i < length; ++i, ++s->written) s->out[s->written] = s->out[s->written - back];
  }
}

// The fixed codes; the distance code has all 32 five-bit codes, so that 30
// and 31 decode and are refused as distances, as the fast inflater does.
static DWORD Fixed(ReferenceState *s) {
  BYTE lengths[kMaxSymbols];
  for (DWORD symbol = 0; symbol < 288; ++symbol)
    lengths[symbol] = symbol < 144 ? 8 : symbol < 256 ? 9 : symbol < 280 ? 7 : 8;
  ReferenceCode literal, distance;
  BuildCode(&literal, lengths, 288);
  for (DWORD symbol = 0; symbol < 32; ++symbol) lengths[symbol] = 5;
  BuildCode(&distance, lengths, 32);
  return Symbols(s, &literal, &distance);
}

static DWORD Dynamic(ReferenceState *s) {
  const DWORD literals = Bits(s, 5) + 257;
  const DWORD distances = Bits(s, 5) + 1;
  const DWORD sent = Bits(s, 4) + 4;
  BYTE lengths[kMaxSymbols + 32];
  for (DWORD i = 0; i < 19; ++i) lengths[i] = 0;
  for (DWORD i = 0; i < sent; ++i) lengths[kOrder[i]] = BYTE(Bits(s, 3));
  ReferenceCode code;
  if (!BuildCode(&code, lengths, 19)) return INFLATE_FAULT_OVER_SUBSCRIBED;
  const DWORD total = literals + distances;
  DWORD at = 0;
  while (at < total) {
    DWORD symbol;
    const DWORD fault = Decode(s, &code, &symbol);
    if (fault != INFLATE_FAULT_NONE) return fault;
    if (symbol < 16) {
      lengths[at++] = BYTE(symbol);
      continue;
    }
    // 16 repeats the length before, 0 at the very start; a repeat past the
    // last length stops there.
    const BYTE value = symbol == 16 && at != 0 ? lengths[at - 1] : 0;
    DWORD repeat = symbol == 16 ? 3 + Bits(s, 2) : symbol == 17 ? 3 + Bits(s, 3) : 11 + Bits(s, 7);
    for (; repeat != 0 && at < total; --repeat) lengths[at++] = value;
  }
  ReferenceCode literal, distance;
  if (!BuildCode(&literal, lengths, literals)) return INFLATE_FAULT_OVER_SUBSCRIBED;
  if (!BuildCode(&distance, lengths + literals, distances)) return INFLATE_FAULT_OVER_SUBSCRIBED;
  return Symbols(s, &literal, &distance);
}

static DWORD Stream(ReferenceState *s, DWORD *finalEnded) {
  const DWORD header = Bits(s, 16);
  if ((header & 0x0F) != 8) return INFLATE_FAULT_BAD_METHOD;
  if ((header >> 4 & 0x0F) > 7) return INFLATE_FAULT_BAD_WINDOW;
  if (header & 0x2000) return INFLATE_FAULT_PRESET_DICTIONARY;
  for (;;) {
    const DWORD final = Bits(s, 1);
    const DWORD type = Bits(s, 2);
    if (type == 3) return INFLATE_FAULT_RESERVED_BLOCK;
    const DWORD fault = type == 0 ? Stored(s) : type == 1 ? Fixed(s) : Dynamic(s);
    if (fault != INFLATE_FAULT_NONE) return fault;
    if (final) break;
  }
  *finalEnded = 1;
  return INFLATE_FAULT_NONE;
}

DWORD PngInflateReference(PngDecoder *decoder, InflateReport *report) {
  ReferenceState s;
  IdatReaderStart(&s.reader, decoder);
  s.zeroBytes = 0;
  s.bitBuffer = 0;
  s.bitCount = 0;
  s.out = decoder->raw;
  s.written = 0;
  s.size = decoder->rawSize;
  DWORD finalEnded = 0;
  const DWORD fault = Stream(&s, &finalEnded);
  InflateEnd end;
  end.fault = fault;
  end.finalBlockEnded = finalEnded;
  end.dataEnded = 8 * s.zeroBytes > s.bitCount;
  end.written = s.written;
  end.reader = s.reader;
  end.zeroBytes = s.zeroBytes;
  end.unusedBits = s.bitCount;
  end.symbolLoops = 0;
  InflateReportFill(decoder, &end, report);
  decoder->error = PNG_ERR_BADFILE;
  if (fault != INFLATE_FAULT_NONE) return 0;
  for (DWORD i = s.written; i < s.size; ++i) s.out[i] = 0;
  decoder->error = PNG_OK;
  return 1;
}
