// The parent's judgement of what the guarded process sends back: plain
// arithmetic over the reply's words, so that it runs, and is tested, on
// every target.
#include "tools/skintool/library_wire.h"

#include <cstdio>
#include <utility>

namespace {

const uint32_t kBiRgb = 0;

// A DIB section's rows are whole 32-bit words of a known depth; anything
// else is no reply the server makes of a section.
bool ConsistentSection(const WireReply &reply) {
  static const uint32_t kBitCounts[] = {1, 4, 8, 16, 24, 32};
  bool knownDepth = false;
  for (uint32_t b : kBitCounts) knownDepth = knownDepth || reply.bitCount == b;
  return knownDepth && reply.width > 0 && reply.width <= kWireMaxSide && reply.height > 0 &&
         reply.height <= kWireMaxSide &&
         reply.widthBytes == (uint64_t(reply.width) * reply.bitCount + 31) / 32 * 4 &&
         uint64_t(reply.size) == uint64_t(reply.widthBytes) * uint64_t(reply.height) && reply.size <= kWireMaxBits &&
         reply.orientation >= kWireTopDown && reply.orientation <= kWireOrientationUnknown;
}

std::string Number(int64_t value) { return std::to_string(value); }

WireVerdict Fault(CodeFault &fault, Rule rule, std::string text) {
  fault.rule = rule;
  fault.text = std::move(text);
  return WireVerdict::kFault;
}

}  // namespace

WireVerdict JudgeBitmapReply(const WireReply &reply, CodeFault &fault) {
  if (reply.status == kWireNoBitmap || reply.status == kWireNotDib) return WireVerdict::kUsable;
  if (reply.status == kWireTooLarge)
    return Fault(fault, Rule::kImageBitmap,
                 "gave a bitmap of " + Number(reply.width) + " x " + Number(reply.height) + " at " +
                     Number(reply.bitCount) + " bits, larger than any skin image by far");
  if (reply.status != kWireBitmap || !ConsistentSection(reply)) return WireVerdict::kUnreadable;
  // The host reads the rows from the section's memory, first row first.
  if (reply.orientation == kWireBottomUp)
    return Fault(fault, Rule::kBitmapTopDown,
                 "gave a bottom-up DIB section (its first row in memory is the picture's bottom row), expected "
                 "top-down: the host reads the rows from the top");
  if (reply.compression != kBiRgb || reply.planes != 1)
    return Fault(fault, Rule::kBitmapPlainRows,
                 "gave a DIB section of compression " + Number(reply.compression) + " and " + Number(reply.planes) +
                     " planes, expected BI_RGB (0) and 1: the host reads plain rows");
  return WireVerdict::kUsable;
}

WireVerdict JudgeRectReply(const WireReply &reply, CodeFault &fault) {
  if (reply.status != kWireRect || reply.wroteBefore > kWireGuardBytes || reply.wroteAfter > kWireGuardBytes)
    return WireVerdict::kUnreadable;
  char pointer[16];
  snprintf(pointer, sizeof pointer, "0x%08X", unsigned(reply.value));
  const std::string expected = ", expected the RECT pointer it was given";
  if (reply.returned == kWireReturnedNull) return Fault(fault, Rule::kRectReturned, "returned NULL" + expected);
  if (reply.returned == kWireReturnedOther)
    return Fault(fault, Rule::kRectReturned, std::string("returned ") + pointer + expected);
  if (reply.returned != kWireReturnedGiven) return WireVerdict::kUnreadable;
  // The host's RECT is 16 bytes; what lies beside it is the host's too.
  if (reply.wroteBefore || reply.wroteAfter)
    return Fault(fault, Rule::kRectWritesInside,
                 "wrote outside the RECT it was given: " +
                     (reply.wroteBefore ? Number(reply.wroteBefore) + " bytes before it" : std::string()) +
                     (reply.wroteBefore && reply.wroteAfter ? " and " : "") +
                     (reply.wroteAfter ? Number(reply.wroteAfter) + " bytes past its end" : std::string()) +
                     ", expected its " + Number(kRectRecordSize) + " bytes only");
  return WireVerdict::kUsable;
}

WireVerdict JudgeCountReply(const WireReply &reply) {
  return reply.status == kWireCount ? WireVerdict::kUsable : WireVerdict::kUnreadable;
}
