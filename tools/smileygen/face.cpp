/*
 * Holds the artwork faces are made from: colour ramps, the round body, and small stamps for
 * features. drawFace sets the ramp and stamps the body, so features have to be stamped after it or
 * the body covers them. The body is written in ramp digits and changes colour with the ramp, while
 * the st stamps use fixed palette letters and look the same on any face.
 */
#include "face.h"

namespace smileygen {

//                      outline         highlight        light            base             shade            deep
const Ramp kYellow   = {{84, 46, 10},  {255, 252, 214}, {255, 238, 112}, {255, 210, 36},  {240, 168, 20},  {212, 126, 10}};
// Outlines stay dark because checkSet refuses a pixel with luma above 190 beside the key colour;
// kPaleBlue's outline comes to 56.
const Ramp kPink     = {{110, 40, 60}, {255, 236, 240}, {255, 200, 210}, {250, 164, 182}, {228, 128, 150}, {196, 96, 118}};
const Ramp kRed      = {{90, 14, 14},  {255, 200, 170}, {255, 120, 90},  {236, 56, 40},   {200, 34, 26},   {160, 22, 18}};
const Ramp kDarkRed  = {{50, 6, 8},    {230, 110, 90},  {196, 56, 40},   {160, 30, 24},   {124, 18, 16},   {94, 12, 12}};
const Ramp kGreen    = {{22, 70, 20},  {230, 255, 200}, {170, 236, 120}, {116, 204, 72},  {80, 166, 50},   {54, 128, 36}};
const Ramp kPaleBlue = {{30, 60, 110}, {240, 250, 255}, {210, 232, 255}, {176, 208, 246}, {140, 176, 226}, {110, 146, 204}};
const Ramp kBlue     = {{14, 30, 90},  {200, 226, 255}, {110, 170, 255}, {60, 126, 236},  {40, 94, 200},   {28, 70, 164}};
const Ramp kBrown    = {{50, 26, 8},   {236, 190, 140}, {200, 140, 84},  {170, 106, 54},  {138, 80, 36},   {108, 60, 24}};
// Purple leans toward magenta, which checkSet refuses at an edge when the lesser of red and blue
// exceeds green by more than 96. The widest gap here is 150 - 118 = 32, in the deep tone.
const Ramp kLilac    = {{70, 46, 100}, {250, 240, 255}, {226, 206, 250}, {206, 180, 238}, {178, 148, 218}, {150, 118, 196}};
const Ramp kGrey     = {{40, 40, 48},  {240, 240, 244}, {200, 200, 208}, {164, 164, 174}, {128, 128, 140}, {96, 96, 108}};

// Drawn by hand rather than rasterised: a 1x circle comes out lumpy. Light
// falls from the upper left: a small highlight, then shade and a deep rim
// toward the lower right.
const Grid kFaceTemplate = {
    "......000000......",
    "....0022233300....",
    "...022223333330...",
    "..02112233333330..",
    ".0221122333333330.",
    ".0222223333333340.",
    "022223333333333440",
    "022233333333333440",
    "023333333333334440",
    "033333333333334440",
    "033333333333344450",
    "033333333333444450",
    ".0333333333344450.",
    ".0333333333444550.",
    "..04333334444550..",
    "...044444445550...",
    "....0044455500....",
    "......000000......",
};

// Must stay below kFaceTemplate: globals in one source file are built in order, and this copies
// the finished grid.
const Grid kFaceShape = kFaceTemplate;

// The ramp goes first because stamp turns digits into colours as it draws. It stays set, so later
// digit stamps on this canvas take the same tones.
void drawFace(Canvas& c, const Ramp& r) {
  c.setRamp(r);
  c.stamp(0, 0, kFaceTemplate);
}

namespace st {

const Grid eye = {"KK", "KK", "KK"};
const Grid eyeTall = {"KK", "KK", "KK", "KK"};
const Grid eyeDot = {"K", "K"};
const Grid eyeArcUp = {".KK.", "K..K"};
const Grid eyeArcDown = {"K..K", ".KK."};
const Grid eyeLine = {"KKK"};
// The white cells set the direction of the look: here they lie low, which leaves the pupil at the
// top.
const Grid eyeBigUp = {".KK.", "KKKK", "KWWK", "KWWK", ".KK."};
const Grid eyeBigRight = {".KK.", "KWKK", "KWKK", "KWWK", ".KK."};
const Grid eyeBigLeft = {".KK.", "KKWK", "KKWK", "KWWK", ".KK."};
const Grid eyeBig = {".KK.", "KWWK", "KWWK", "KKKK", ".KK."};
const Grid eyeSquint = {"K..", ".KK", "K.."};
const Grid eyeCross = {"K.K", ".K.", "K.K"};
const Grid eyeWink = {"KKKK", ".KK."};

const Grid mouthSmile = {
    "K......K",
    ".K....K.",
    "..KKKK..",
};
const Grid mouthSmallSmile = {
    "K..K",
    ".KK.",
};
const Grid mouthGrin = {
    "KKKKKKKK",
    "KWWWWWWK",
    ".KWWWWK.",
    "..KKKK..",
};
const Grid mouthLaugh = {
    "KKKKKKKK",
    "KWWWWWWK",
    "KMMMMMMK",
    ".KMRRMK.",
    "..KKKK..",
};
const Grid mouthFlat = {"KKKKKK"};
const Grid mouthFrown = {
    "..KKKK..",
    ".K....K.",
    "K......K",
};
const Grid mouthO = {".KK.", "KMMK", ".KK."};
const Grid mouthBigO = {".KK.", "KMMK", "KMMK", ".KK."};
const Grid mouthWavy = {
    ".K..K..K",
    "K.KK.KK.",
};
const Grid mouthTongue = {
    "K....K",
    ".KKKK.",
    ".KRRK.",
    ".KRrK.",
    "..KK..",
};
const Grid mouthSmirk = {
    ".....K",
    "K...K.",
    ".KKK..",
};
const Grid mouthTeeth = {
    "KKKKKKKK",
    "KWKWWKWK",
    "KKKKKKKK",
};

// A lopsided stamp makes a symmetric pair with stampMirrored: 3 cells wide at x = 4, its partner
// goes at 18 - 3 - 4 = 11.
const Grid browUp = {".KK", "K.."};
const Grid browAngry = {"KK..", "..KK"};
const Grid browWorry = {"..KK", "KK.."};
const Grid tear = {".b", "bB", "BB"};
const Grid blush = {"PPP"};

}  // namespace st
}  // namespace smileygen
