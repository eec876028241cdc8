// Writes DEFLATE and zlib streams by hand for tests: n-bit fields lowest
// bit first, Huffman codes most significant bit first, and builders for
// stored, fixed-code and dynamic-code blocks, so that a test stream reads
// like the stream itself:
//
//   DeflateWriter w;
//   w.Header().Fixed(true).Literal('a').Match(258, 1).End().Adler();
//
// The writer keeps the literal/length and distance codes of the block in
// progress, so Literal, Match and End encode with the right code. Nothing
// is checked: streams may be as wrong as a test needs.
#ifndef TESTS_SUPPORT_DEFLATE_WRITER_H
#define TESTS_SUPPORT_DEFLATE_WRITER_H

#include <cstdint>
#include <vector>

#include "tests/support/png_builder.h"

// One code-length symbol (0 to 18) of a dynamic header with the value of
// its extra bits (16: 2 bits, 17: 3 bits, 18: 7 bits).
struct CodeLengthOp {
  int symbol;
  int extra;
};

// A canonical code (RFC 1951 section 3.2.2) made from code lengths.
struct CanonicalCode {
  std::vector<int> lengths;
  std::vector<uint32_t> codes;
};
CanonicalCode MakeCanonicalCode(const std::vector<int> &lengths);

struct DeflateWriter {
  Bytes bytes;
  uint32_t pending = 0;  // bits not yet in a whole byte
  int pendingCount = 0;
  CanonicalCode literalCode;
  CanonicalCode distanceCode;
  bool fixedDistance = false;
  // Data written by Literal and Match, for the Adler-32 trailer.
  Bytes plain;

  // An n-bit field, lowest bit first.
  DeflateWriter &Bits(uint32_t value, int n);
  // A Huffman code of n bits, most significant bit first.
  DeflateWriter &Code(uint32_t code, int n);
  // Pads with zero bits to a byte boundary.
  DeflateWriter &Align();
  DeflateWriter &Byte(uint8_t value);  // aligns first

  // The two header bytes CMF and FLG (78 01: 32K window, valid FCHECK).
  DeflateWriter &Header(uint8_t cmf = 0x78, uint8_t flg = 0x01);
  // Aligns, then the 4 trailer bytes: the Adler-32 of `plain` or `value`.
  DeflateWriter &Adler();
  DeflateWriter &Adler(uint32_t value);

  // The 3-bit block header.
  DeflateWriter &BlockHeader(bool final, int type);
  // A stored block with the given data, LEN and NLEN derived from it.
  DeflateWriter &Stored(bool final, const Bytes &data);
  // A stored block with LEN and NLEN as given, followed by `data`.
  DeflateWriter &StoredRaw(bool final, uint16_t len, uint16_t nlen, const Bytes &data);
  // A fixed-code block header; symbols follow with Literal, Match, End.
  DeflateWriter &Fixed(bool final);
  // A dynamic-code block header sending every length as itself, with a
  // complete code-length code; HLIT and HDIST are the vectors' sizes.
  DeflateWriter &Dynamic(bool final, const std::vector<int> &literalLengths,
                         const std::vector<int> &distanceLengths);
  // A dynamic-code block header exactly as given: HLIT, HDIST, the lengths
  // of the 19 code-length symbols (by symbol number; HCLEN is cut after the
  // last nonzero one in sending order, at least 4), then the code-length
  // symbols. The literal/length and distance codes for what follows are
  // those the symbols describe, read the way an inflater reads them.
  DeflateWriter &DynamicRaw(bool final, int hlit, int hdist, const std::vector<int> &codeLengths,
                            const std::vector<CodeLengthOp> &ops);

  // Symbols of the current block.
  DeflateWriter &Symbol(int symbol);  // any literal/length symbol by number
  DeflateWriter &Literal(uint8_t value);
  DeflateWriter &Literals(const Bytes &values);
  DeflateWriter &End() { return Symbol(256); }
  // A length/distance pair with the proper symbols and extra bits.
  DeflateWriter &Match(int length, int distance);
  // A length symbol with its extra bits, then a distance code with extra
  // bits, all as given (for codes that have no meaning).
  DeflateWriter &RawMatch(int lengthSymbol, uint32_t lengthExtra, int lengthExtraBits,
                          int distanceCode, uint32_t distanceExtra, int distanceExtraBits);

  // The stream so far, the last partial byte padded with zeros.
  Bytes Finish();
};

#endif  // TESTS_SUPPORT_DEFLATE_WRITER_H
