// What skintool.exe makes of the replies of the process that runs a
// library's code: each word was within reach of the library, so a reply the
// server would never send is refused, each limit holds at its value and not
// one past it, and a fault of the library's against the host's call is told
// apart from a reply that cannot be read. Runs on every target: the
// judgement is arithmetic.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tools/skintool/library_wire.h"

namespace {

// A sound reply to GetPNGSkin: the note image, 200 x 200 at 24 bits.
WireReply Section() {
  WireReply r = {};
  r.status = kWireBitmap;
  r.width = 200, r.height = 200, r.bitCount = 24, r.widthBytes = 600, r.size = 600 * 200;
  r.planes = 1, r.compression = 0, r.orientation = kWireTopDown;
  return r;
}

// Width, depth and height set, the row and total sizes made to agree.
WireReply SectionOf(int32_t width, int32_t height, uint32_t bitCount) {
  WireReply r = Section();
  r.width = width, r.height = height, r.bitCount = bitCount;
  r.widthBytes = uint32_t((uint64_t(width) * bitCount + 31) / 32 * 4);
  r.size = uint32_t(uint64_t(r.widthBytes) * uint32_t(height));
  return r;
}

// A sound reply changed one way, and what the parent must make of it.
struct ReplyCase {
  const char *name;
  std::function<void(WireReply &)> change;
  WireVerdict verdict;
  const char *fault;  // the start of it, for a fault
  Rule rule = Rule::kNone;  // the one a fault breaks
};

// Each case over `sound`, through `judge`.
template <size_t count>
void ExpectVerdicts(const ReplyCase (&cases)[count], const WireReply &sound,
                    WireVerdict (*judge)(const WireReply &, CodeFault &)) {
  for (const ReplyCase &c : cases) {
    SCOPED_TRACE(c.name);
    WireReply reply = sound;
    c.change(reply);
    CodeFault fault;
    EXPECT_EQ(int(judge(reply, fault)), int(c.verdict));
    if (c.verdict == WireVerdict::kFault) {
      EXPECT_EQ(fault.text.rfind(c.fault, 0), 0u) << fault.text;
      EXPECT_EQ(RuleOf(fault.rule).id, std::string(RuleOf(c.rule).id));
    }
  }
}

const ReplyCase kBitmapCases[] = {
    {"the note image", [](WireReply &) {}, WireVerdict::kUsable, ""},
    {"no bitmap", [](WireReply &r) { r = WireReply(), r.status = kWireNoBitmap; }, WireVerdict::kUsable, ""},
    {"no DIB section", [](WireReply &r) { r = WireReply(), r.status = kWireNotDib; }, WireVerdict::kUsable, ""},
    {"too large, by the server's count",
     [](WireReply &r) { r = SectionOf(32768, 513, 32), r.status = kWireTooLarge, r.size = 0; }, WireVerdict::kFault,
     "gave a bitmap of 32768 x 513 at 32 bits, larger than any skin image by far", Rule::kImageBitmap},
    {"bottom-up", [](WireReply &r) { r.orientation = kWireBottomUp; }, WireVerdict::kFault,
     "gave a bottom-up DIB section", Rule::kBitmapTopDown},
    {"row order unknown", [](WireReply &r) { r.orientation = kWireOrientationUnknown; }, WireVerdict::kUsable, ""},
    {"compressed as bit fields", [](WireReply &r) { r = SectionOf(200, 200, 32), r.compression = 3; },
     WireVerdict::kFault, "gave a DIB section of compression 3 and 1 planes", Rule::kBitmapPlainRows},
    {"two planes", [](WireReply &r) { r.planes = 2; }, WireVerdict::kFault, "gave a DIB section of compression 0",
     Rule::kBitmapPlainRows},
    // The limits, at their value and one past it.
    {"as wide as the limit", [](WireReply &r) { r = SectionOf(kWireMaxSide, 1, 8); }, WireVerdict::kUsable, ""},
    {"one wider", [](WireReply &r) { r = SectionOf(kWireMaxSide + 1, 1, 8); }, WireVerdict::kUnreadable, ""},
    {"as high as the limit", [](WireReply &r) { r = SectionOf(1, kWireMaxSide, 8); }, WireVerdict::kUsable, ""},
    {"one higher", [](WireReply &r) { r = SectionOf(1, kWireMaxSide + 1, 8); }, WireVerdict::kUnreadable, ""},
    {"bits of exactly the limit", [](WireReply &r) { r = SectionOf(32768, 512, 32); }, WireVerdict::kUsable, ""},
    {"a row past the limit", [](WireReply &r) { r = SectionOf(32768, 513, 32); }, WireVerdict::kUnreadable, ""},
    // Nothing a section is.
    {"unknown status", [](WireReply &r) { r.status = kWireRaised + 1; }, WireVerdict::kUnreadable, ""},
    {"a rectangle's status", [](WireReply &r) { r.status = kWireRect; }, WireVerdict::kUnreadable, ""},
    {"width 0", [](WireReply &r) { r = SectionOf(0, 200, 24); }, WireVerdict::kUnreadable, ""},
    {"negative width", [](WireReply &r) { r.width = -200; }, WireVerdict::kUnreadable, ""},
    {"height 0", [](WireReply &r) { r = SectionOf(200, 0, 24); }, WireVerdict::kUnreadable, ""},
    {"negative height", [](WireReply &r) { r.height = -200; }, WireVerdict::kUnreadable, ""},
    {"7 bits a pixel", [](WireReply &r) { r = SectionOf(200, 200, 7); }, WireVerdict::kUnreadable, ""},
    {"0 bits a pixel", [](WireReply &r) { r = SectionOf(200, 200, 0); }, WireVerdict::kUnreadable, ""},
    {"rows not whole words", [](WireReply &r) { r.widthBytes = 601, r.size = 601 * 200; }, WireVerdict::kUnreadable, ""},
    {"a row short", [](WireReply &r) { r.size -= 600; }, WireVerdict::kUnreadable, ""},
    {"a byte more", [](WireReply &r) { r.size += 1; }, WireVerdict::kUnreadable, ""},
    {"sizes that wrap at 32 bits", [](WireReply &r) { r = SectionOf(32768, 32768, 32), r.size = 0; },
     WireVerdict::kUnreadable, ""},
    {"no row order", [](WireReply &r) { r.orientation = 0; }, WireVerdict::kUnreadable, ""},
    {"a row order past the known", [](WireReply &r) { r.orientation = kWireOrientationUnknown + 1; },
     WireVerdict::kUnreadable, ""},
};

TEST(WireReply, EachBitmapReplyIsUsableAFaultOrUnreadable) { ExpectVerdicts(kBitmapCases, Section(), JudgeBitmapReply); }

WireReply Rect() {
  WireReply r = {};
  r.status = kWireRect;
  r.rect[0] = 12, r.rect[1] = 49, r.rect[2] = 190, r.rect[3] = 170;
  r.returned = kWireReturnedGiven;
  return r;
}

const ReplyCase kRectCases[] = {
    {"the RECT given back", [](WireReply &) {}, WireVerdict::kUsable, ""},
    {"NULL", [](WireReply &r) { r.returned = kWireReturnedNull; }, WireVerdict::kFault,
     "returned NULL, expected the RECT pointer it was given", Rule::kRectReturned},
    {"another pointer", [](WireReply &r) { r.returned = kWireReturnedOther, r.value = 0x1234; }, WireVerdict::kFault,
     "returned 0x00001234, expected the RECT pointer it was given", Rule::kRectReturned},
    {"a byte past it", [](WireReply &r) { r.wroteAfter = 1; }, WireVerdict::kFault,
     "wrote outside the RECT it was given: 1 bytes past its end, expected its 16 bytes only", Rule::kRectWritesInside},
    {"both sides, as far as the guards reach",
     [](WireReply &r) { r.wroteBefore = kWireGuardBytes, r.wroteAfter = kWireGuardBytes; }, WireVerdict::kFault,
     "wrote outside the RECT it was given: 256 bytes before it and 256 bytes past its end", Rule::kRectWritesInside},
    {"before it", [](WireReply &r) { r.wroteBefore = 4; }, WireVerdict::kFault,
     "wrote outside the RECT it was given: 4 bytes before it, expected", Rule::kRectWritesInside},
    {"past the guards after", [](WireReply &r) { r.wroteAfter = kWireGuardBytes + 1; }, WireVerdict::kUnreadable, ""},
    {"past the guards before", [](WireReply &r) { r.wroteBefore = kWireGuardBytes + 1; }, WireVerdict::kUnreadable, ""},
    {"no return told", [](WireReply &r) { r.returned = 0; }, WireVerdict::kUnreadable, ""},
    {"a return past the known", [](WireReply &r) { r.returned = kWireReturnedOther + 1; }, WireVerdict::kUnreadable, ""},
    {"a bitmap's status", [](WireReply &r) { r.status = kWireBitmap; }, WireVerdict::kUnreadable, ""},
};

TEST(WireReply, EachRectangleReplyIsUsableAFaultOrUnreadable) { ExpectVerdicts(kRectCases, Rect(), JudgeRectReply); }

TEST(WireReply, ACountReplyIsACountOrUnreadable) {
  WireReply reply = {};
  reply.status = kWireCount;
  reply.value = 0x7FFFFFFF;  // the checks judge the value
  EXPECT_EQ(int(JudgeCountReply(reply)), int(WireVerdict::kUsable));
  for (uint32_t status : {uint32_t(kWireRect), uint32_t(kWireLoaded), uint32_t(kWireRaised), 0u}) {
    reply.status = status;
    EXPECT_EQ(int(JudgeCountReply(reply)), int(WireVerdict::kUnreadable)) << status;
  }
}

}  // namespace
