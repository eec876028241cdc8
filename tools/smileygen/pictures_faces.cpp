// Faces and figures, 8001-8096: each a short recipe of the face template
// and stamps, or a full grid where the subject is not a round face.
#include "face.h"
#include "pictures.h"

namespace smileygen {

namespace {

using namespace st;

// A symmetric pair: the left stamp at column xLeft, its mirror image at the
// same distance from the right edge.
void eyePair(Canvas& c, const Grid& g, int xLeft, int y) {
  // The width comes from the first row only, so the grid must have at least one row and that row
  // must span the full stamp, padded with dots where the drawing is narrower.
  const int w = static_cast<int>(g[0].size());
  c.stamp(xLeft, y, g);
  // The mirrored copy starts as far from the right edge as the left one does from column 0. On the
  // 18-column canvas, a stamp 2 wide at column 5 covers 5-6 and its mirror starts at 18 - 5 - 2 =
  // 11, covering 11-12.
  c.stampMirrored(kSize - xLeft - w, y, g);
}

void p8001(Canvas& c) {
  // The face goes down before any feature, because later stamps overwrite what is under them and
  // digit cells in those stamps take their tones from the ramp drawFace selects.
  drawFace(c, kYellow);
  eyePair(c, eyeArcUp, 3, 5);
  c.stamp(5, 10, mouthLaugh);
}

void p8002(Canvas& c) {
  drawFace(c, kYellow);
  eyePair(c, eyeSquint, 4, 5);
  // The top row is the lip, at columns 5-12. The tongue hangs from its middle, with the red cells
  // at columns 8-9, the two centre columns of the canvas.
  c.stamp(5, 10, {"KKKKKKKK", "..KRRK..", "..KRrK..", "...KK..."});
}

void p8003(Canvas& c) {
  drawFace(c, kYellow);
  eyePair(c, eyeBigUp, 4, 3);
  c.stamp(5, 11, mouthSmile);
}

void p8004(Canvas& c) {
  // Upside down: the light stays where it is, only the features turn.
  drawFace(c, kYellow);
  // The mouth takes rows 3-7 with its corners on the lowest row, and the eyes follow at row 10.
  // Both swap places with the usual layout, since no call turns the canvas.
  c.stamp(6, 3, {"..KK..", ".KrRK.", ".KRRK.", ".KKKK.", "K....K"});
  eyePair(c, eye, 5, 10);
}

void p8005(Canvas& c) {
  drawFace(c, kYellow);
  // The all-dot middle row leaves the face visible between two bars, which is what makes each eye
  // read as an equals sign.
  eyePair(c, {"KKK", "...", "KKK"}, 4, 5);
  c.stamp(5, 11, {"K......K", "K......K", "KKKKKKKK"});
}

void p8006(Canvas& c) {
  drawFace(c, kYellow);
  // The two eyes differ, so each is stamped on its own instead of through eyePair. The 4 cells are
  // face tones from the yellow ramp.
  c.stamp(4, 6, {"KKKK", ".44."});
  c.stamp(11, 4, {"44", "KK", "KK", "KK"});
  c.stamp(6, 11, {"......K", "K....K.", ".KKKK44"});
}

void p8007(Canvas& c) {
  drawFace(c, kYellow);
  eyePair(c, eye, 5, 4);
  c.stamp(7, 7, {".rr.", "rERr", "rRRr", ".rr."});
  c.stamp(4, 11, {"K........K", ".K......K.", "..KKKKKK.."});
}

void p8008(Canvas& c) {
  drawFace(c, kYellow);
  eyePair(c, eyeArcUp, 3, 5);
  c.stamp(1, 7, tear);
  // This is the column eyePair would work out for a stamp 2 wide at column 1: 18 - 1 - 2 = 15. If
  // the left tear moves, this number has to move the opposite way.
  c.stampMirrored(15, 7, tear);
  c.stamp(5, 10, mouthLaugh);
}

void p8009(Canvas& c) {
  drawFace(c, kYellow);
  // The same grid is stamped twice without mirroring, so both pupils point the same way; eyePair
  // would turn them toward each other. Columns 4 and 10 still leave an equal margin of 4 on each
  // side.
  c.stamp(4, 3, eyeBigRight);
  c.stamp(10, 3, eyeBigRight);
  c.stamp(5, 11, {"K......K", ".KKKKKKK", "....KRRK", "....KRrK", ".....KK."});
}

void p8010(Canvas& c) {
  drawFace(c, kYellow);
  eyePair(c, eye, 5, 4);
  // The K cells inside the rows separate the teeth. Those at columns 7 and 10 line up in both
  // tooth rows, while the outer ones step inward with the curve of the mouth.
  c.stamp(4, 10, {"KKKKKKKKKK", "KWWKWWKWWK", ".KWKWWKWK.", "..KKKKKK.."});
}

void p8011(Canvas& c) {
  drawFace(c, kYellow);
  // The brows occupy rows 2-3, directly above the eyes that start at row 4, so neither stamp
  // covers the other.
  eyePair(c, {".KK.", "K..."}, 3, 2);
  eyePair(c, eyeBig, 4, 4);
  c.stamp(6, 10, {".KKKK.", "KMMMMK", "KMMMMK", "KMRRMK", ".KKKK."});
}

void p8012(Canvas& c) {
  drawFace(c, kYellow);
  eyePair(c, eyeSquint, 4, 5);
  c.stamp(5, 10, {"......KK.", "K....KPPK", ".KKKKPpK.", ".....KK.."});
}

void p8013(Canvas& c) {
  drawFace(c, kYellow);
  // The shade cells sit toward the nose on both sides: columns 5-6 on the left and, once mirrored,
  // 11-12 on the right.
  eyePair(c, {"KKK", ".44"}, 4, 6);
  c.stamp(6, 11, mouthSmirk);
}

void p8014(Canvas& c) {
  drawFace(c, kYellow);
  c.stamp(4, 6, {"KKKK", ".44."});
  c.stamp(11, 4, eye);
  c.stamp(9, 10, {".KK.", "KoEK", "KRRK", ".KK."});
  // The heart begins at column 13, one past the lips, which end at column 12, and one row above
  // them, so it seems to drift away from the mouth.
  c.stamp(13, 9, {"R.R", "RRR", ".R."});
}

void p8015(Canvas& c) {
  drawFace(c, kYellow);
  // Mirroring matters for the lashes: they stand at columns 3 and 5 on the left eye and at 12 and
  // 14 on the right, so the pair stays symmetric.
  eyePair(c, {"K.K.", ".KKK", "KbBK", ".KK."}, 3, 4);
  c.stamp(7, 11, {".RR.", "RrrR", ".RR."});
}

void p8016(Canvas& c) {
  drawFace(c, kYellow);
  eyePair(c, {"KKKK", "KbBK", ".KK."}, 3, 6);
  eyePair(c, blush, 2, 10);
  c.stamp(7, 12, {"R..R", ".RR."});
}

void p8017(Canvas& c) {
  drawFace(c, kYellow);
  eyePair(c, {"RR.RR", "RERRR", ".RRR.", "..R.."}, 3, 4);
  c.stamp(5, 11, mouthSmile);
}

void p8018(Canvas& c) {
  drawFace(c, kYellow);
  eyePair(c, eyeArcDown, 3, 5);
  // The mouth is pushed right to column 10 because the bouquet fills columns 0-9. The bouquet
  // starts at row 7, just under the closed eyes, and its 11 rows end on the last canvas row, 17.
  c.stamp(10, 10, mouthSmallSmile);
  // Bouquet held up at the lower left: three blooms over a paper cone.
  c.stamp(0, 7, {
      ".KKK.KKK..",
      "KRERKBbBK.",
      "KRRrKBBdK.",
      ".KKKKKKK..",
      "..KWYWKh..",
      ".hKYYuKGh.",
      "hGhKKKhGh.",
      ".hKlWWWK..",
      "..KlWWK...",
      "...KlK....",
      "....K.....",
  });
}

void p8019(Canvas& c) {
  // Rolling over: features on a slant, tears flying off.
  drawFace(c, kYellow);
  // Eyes and mouth share one grid because eyePair can only put both eyes at the same height. Here
  // the left eye is at rows 5-7 and the right one at rows 2-4, with the mouth to the lower right,
  // square to that tilted line.
  c.stamp(1, 1, {
      "................",
      "........K.......",
      ".........KK.....",
      "........K.......",
      "..K.............",
      "...KK...........",
      "..K.........KK..",
      "..........KKWK..",
      ".........KWWMK..",
      "........KWMMMK..",
      ".......KWMMRK...",
      ".......KMMRRK...",
      "........KKKK....",
  });
  // The flying drops come last and sit near the canvas edges, away from the eyes and mouth. They
  // are separate stamps, since the feature grid begins only at column 1 and row 1.
  c.stamp(0, 7, {"b", "B"});
  c.stamp(12, 0, {".b", "bB"});
  c.stamp(14, 3, {"b", "B"});
}

void p8020(Canvas& c) {
  drawFace(c, kYellow);
  c.stamp(3, 3, eyeBig);
  c.stamp(11, 5, {"KK", "KK"});
  c.stamp(5, 11, {"KKKKKKKK", ".KWWKWWK", "..KKKKK."});
}


void p8021(Canvas& c) {
  drawFace(c, kYellow);
  // Both eyes use the unmirrored grid to keep a common gaze. Columns 3 and 10 leave a margin of 3
  // on the left and 4 on the right, so the pair leans one column toward the side it looks at.
  c.stamp(3, 4, eyeBigLeft);
  c.stamp(10, 4, eyeBigLeft);
  c.stamp(7, 12, {"KKKK"});
}

void p8022(Canvas& c) {
  drawFace(c, kYellow);
  eyePair(c, {"KKK", ".44"}, 4, 6);
  // Each row continues where the one above stops, so the mouth drops one row at a time from column
  // 4, row 10 to column 13, row 13.
  c.stamp(4, 10, {"KK........", "..KKK.....", ".....KKK..", "........KK"});
}

void p8023(Canvas& c) {
  drawFace(c, kYellow);
  // A single eye needs no pair: 6 cells wide at column 6, it has 6 free columns on either side.
  c.stamp(6, 3, {".KKKK.", "KWWWWK", "KWKKWK", "KWKKWK", "KWWWWK", ".KKKK."});
  c.stamp(5, 11, mouthSmile);
}

void p8024(Canvas& c) {
  drawFace(c, kYellow);
  eyePair(c, {".KK", "K.."}, 3, 2);
  eyePair(c, {".KK.", "KBBK", "KWWK", ".KK."}, 4, 5);
  c.stamp(8, 12, {"KK"});
}

void p8025(Canvas& c) {
  drawFace(c, kYellow);
  // The grid is kept in a local so that both eyes get the identical, unmirrored picture. The pupil
  // hugs the upper right in each; a mirrored copy would roll the second eye the other way.
  const Grid rolled = {".KK.", "KWKK", "KWWK", "KWWK", ".KK."};
  c.stamp(4, 4, rolled);
  c.stamp(10, 4, rolled);
  c.stamp(8, 12, {"KK..", "..KK"});
}

void p8026(Canvas& c) {
  drawFace(c, kYellow);
  eyePair(c, eyeBig, 4, 4);
  c.stamp(5, 12, mouthWavy);
}

void p8027(Canvas& c) {
  drawFace(c, kYellow);
  eyePair(c, {".KKK.", "KWWWK", "KWWWK", "KWKWK", "KWWWK", ".KKK."}, 2, 3);
  c.stamp(6, 12, mouthFlat);
}

void p8028(Canvas& c) {
  drawFace(c, kYellow);
  // The eyes are one row higher than in the plain laughing face, which leaves room for the nose at
  // rows 7-8 above the mouth at row 10.
  eyePair(c, eyeArcUp, 3, 4);
  c.stamp(8, 7, {"rR", "Rr"});
  c.stamp(5, 10, mouthLaugh);
}

void p8029(Canvas& c) {
  drawFace(c, kYellow);
  eyePair(c, eyeBigUp, 4, 3);
  c.stamp(6, 11, mouthSmirk);
}

void p8030(Canvas& c) {
  drawFace(c, kYellow);
  eyePair(c, eyeBigUp, 4, 3);
  eyePair(c, {"PPP", "pPP"}, 2, 9);
  c.stamp(6, 12, mouthFlat);
}

void p8031(Canvas& c) {
  // Flushed: orange rising to red toward the chin.
  const Ramp flush = {{96, 30, 8}, {255, 236, 190}, {255, 196, 110}, {255, 150, 50}, {236, 96, 36}, {200, 50, 26}};
  drawFace(c, flush);
  // This recolouring runs before the eyes and mouth are stamped, so it only meets pixels drawn by
  // drawFace. Pixels above row 7 keep their orange.
  for (int y = 7; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      // Rows 7 and 8 are a checkerboard that softens the change: pixels whose x + y is even stay
      // orange. At row 7, column 8 (sum 15) turns red and column 9 (sum 16) does not. From row 9
      // down every matching pixel changes.
      if (y < 10 && (x + y) % 2 == 0 && y < 9) continue;
      // The colour is read once, so the three tests compare the original tone and a pixel is
      // converted at most once. Each face tone takes the next lighter red one (base to light,
      // shade to base, deep to shade); a pixel matching none of them, such as the outline, is left
      // alone.
      Rgb p = c.get(x, y);
      if (p == flush.base) c.set(x, y, kRed.light);
      if (p == flush.shade) c.set(x, y, kRed.base);
      if (p == flush.deep) c.set(x, y, kRed.shade);
    }
  c.stamp(3, 4, eyeBigLeft);
  c.stamp(10, 4, eyeBigLeft);
  c.stamp(7, 12, {".KKK"});
}

void p8032(Canvas& c) {
  drawFace(c, kYellow);
  eyePair(c, {"KKK", "KWK", "KKK"}, 4, 5);
  c.stamp(5, 12, {"KKKKKKKK"});
}

void p8033(Canvas& c) {
  drawFace(c, kYellow);
  // Only this brow is lifted. It arches over rows 2-3 and leaves row 4 free above the left eye,
  // while the other lies flat on row 4, touching the top of the right eye at row 5.
  c.stamp(3, 2, {".KK.", "K..K"});
  c.stamp(10, 4, {"KKKK"});
  eyePair(c, eye, 5, 5);
  c.stamp(7, 11, mouthO);
}

void p8034(Canvas& c) {
  drawFace(c, kYellow);
  c.stamp(3, 3, {".KKK.", "KWWWK", "KWKKK", "KWKKK", "KWWWK", ".KKK."});
  c.stamp(11, 5, {"KK", "KK"});
  c.stamp(8, 12, {"KK"});
}

void p8035(Canvas& c) {
  drawFace(c, kYellow);
  // The brow is written for the left side, falling from row 3 to row 4 toward the nose. Mirroring
  // makes the right one fall inward too, giving the frown.
  eyePair(c, {"KKK..", "...KK"}, 2, 3);
  eyePair(c, eyeBig, 4, 5);
  c.stamp(6, 12, mouthFlat);
}

void p8036(Canvas& c) {
  drawFace(c, kYellow);
  eyePair(c, eye, 5, 4);
  // Dummy: a blue shield across the lips, a red ring below.
  c.stamp(4, 9, {
      ".KKKKKKKK.",
      "KbbBBBBBBK",
      "KBBBBBBBdK",
      ".KKKrrKKK.",
      "...rRRr...",
      "...rKKr...",
      "....rr....",
  });
}

void p8037(Canvas& c) {
  drawFace(c, kYellow);
  eyePair(c, eye, 5, 4);
  // The two strips cross at row 12, the middle of the grid's seven rows, where the mouth would be.
  // The dots between the arms let the face show through.
  c.stamp(4, 9, {
      "LL......LL",
      "LWWL..LWWL",
      ".LwWLLWwL.",
      "..LWWWwL..",
      ".LwWLLWwL.",
      "LWWL..LWWL",
      "LL......LL",
  });
}

void p8038(Canvas& c) {
  drawFace(c, kYellow);
  eyePair(c, eye, 5, 4);
  // The zip runs level over columns 3-13, and the last four rows hold only the pull tab hanging
  // from its right end at columns 13-15.
  c.stamp(3, 10, {
      "KKKKKKKKKKK..",
      "KlKlKlKlKlK..",
      "KKKKKKKKKKLL.",
      "..........LlL",
      "..........LlL",
      "...........L.",
  });
}

void p8039(Canvas& c) {
  // A fierce cyclops with a doubled outline.
  drawFace(c, kYellow);
  // The replacement works by colour over the whole canvas, so it is done while only the plain face
  // is there. The second ring, stamped next just inside the edge, then thickens this darkened
  // outline.
  c.replace(kYellow.outline, Rgb{16, 12, 16});
  c.stamp(1, 1, {
      "....KKKKKKKK....",
      "..KK........KK..",
      ".K............K.",
      ".K............K.",
      "K..............K",
      "K..............K",
      "K..............K",
      "K..............K",
      "K..............K",
      "K..............K",
      "K..............K",
      ".K............K.",
      ".K............K.",
      "..KK........KK..",
      "....KKKKKKKK....",
  });
  // The brows and the eye are one grid: the brow ends on row 4 run into the lid on row 5. The eye
  // spans columns 6-11, centred on the canvas.
  c.stamp(4, 4, {
      "KKK....KKK",
      "..KKKKKK..",
      "..KooYqK..",
      "..KqooqK..",
      "...KKKK...",
  });
  c.stamp(5, 12, {"..KKKK..", ".KWKWWK.", "KKKKKKKK"});
}

void p8040(Canvas& c) {
  drawFace(c, kYellow);
  // The lens is stamped twice unmirrored so that its b cells stay at the upper left and its d cell
  // at the lower right in both, matching the light on the face.
  const Grid lens = {".KKK.", "KbbBK", "KbBBK", "KBBdK", ".KKK."};
  c.stamp(2, 4, lens);
  c.stamp(11, 4, lens);
  // The bridge fills columns 7-10, exactly the gap between lenses at 2-6 and 11-15, on their
  // middle row. The single cells at columns 1 and 16 carry the frame on toward the edge of the
  // face.
  c.stamp(7, 6, {"KKKK"});
  c.stamp(1, 5, {"K"});
  c.stamp(16, 5, {"K"});
  c.stamp(6, 12, mouthFlat);
}

void p8041(Canvas& c) {
  drawFace(c, kYellow);
  // The W cells step one column right per row, drawing slanted reflections. The two K cells in the
  // middle of row 7 are the notch over the nose, at columns 8-9.
  c.stamp(1, 4, {
      "KKKKKKKKKKKKKKKK",
      "KbWbbbbbbbbWbbbK",
      "KbbWbbbbbbbbWbcK",
      ".KbbbbbKKbbbbbK.",
      "..KKKKK..KKKKK..",
  });
  c.stamp(6, 12, {"K....K", ".KKKK."});
}

void p8042(Canvas& c) {
  drawFace(c, kYellow);
  c.stamp(2, 5, {
      "KKKKKKKKKKKKKK",
      ".KkKKKKKKkKKK.",
      ".KKKK..KKKKKK.",
      "..KK....KKK...",
  });
  // The mouth stops at column 9 so that the cigarette can begin at column 10 on the same row.
  c.stamp(5, 12, {"KKKKK"});
  // Cigarette from the right corner of the mouth; smoke climbs the edge.
  c.stamp(10, 12, {"WWWWRo", "wwwwrq"});
  // The smoke goes on after the cigarette and overlaps its columns. On rows 12 and 13 its first
  // two cells are dots, which keeps the tip at columns 14-15 visible; widening those rows to the
  // left would cover it.
  c.stamp(14, 0, {
      "..LlL",
      ".LlL.",
      "LlL..",
      ".LlL.",
      "..LlL",
      "..LlL",
      ".LlL.",
      "LlL..",
      "LL...",
      ".LL..",
      "..LlL",
      "...LL",
      "...LL",
      "..LlL",
      ".LlL.",
      ".LlL.",
      "..LlL",
      "...LL",
  });
}

void p8043(Canvas& c) {
  drawFace(c, kYellow);
  // The 3 cells are a tone of the yellow ramp, so the lenses look clear with skin behind them. The
  // pupils are part of this grid, because eyes stamped earlier would be painted over.
  c.stamp(2, 4, {
      "BBBBBB..BBBBBB",
      "B3333BBBB3333B",
      "B3KK3B..B3KK3B",
      "B3KK3B..B3KK3B",
      "BBBBBB..BBBBBB",
  });
  c.stamp(1, 5, {"B"});
  c.stamp(16, 5, {"B"});
  c.stamp(7, 12, mouthSmallSmile);
}

void p8044(Canvas& c) {
  drawFace(c, kYellow);
  c.stamp(4, 6, eye);
  c.stamp(6, 12, mouthFlat);
  // Magnifier over the right eye: a thick ring, the eye enlarged inside.
  c.stamp(8, 2, {
      ".KKKKK..",
      "KlbbbblK",
      "KbWWWWbK",
      "KbWKKWbK",
      "KbWKKWbK",
      "KbWWWWbK",
      "KlbbbblK",
      ".KKKKKnK",
      "......KnK",
      ".......KnK",
      "........K",
  });
}

void p8045(Canvas& c) {
  drawFace(c, kYellow);
  eyePair(c, {"KKK"}, 4, 6);
  c.stamp(5, 11, mouthFrown);
}

void p8046(Canvas& c) {
  drawFace(c, kYellow);
  c.stamp(4, 5, eye);
  // The bruise carries its own eye in the middle, at columns 11-12 and rows 5-7, level with the
  // left eye. An eye stamped beforehand would disappear under the V cells.
  c.stamp(9, 3, {".VVVV.", "VvVVvV", "VVKKVV", "VvKKvV", "VVKKVV", ".VVVV."});
  c.stamp(5, 11, mouthFrown);
}


void p8047(Canvas& c) {
  drawFace(c, kYellow);
  // Palms up over the eyes, fingers reaching the brow.
  const Grid hand = {
      ".0.0.0..",
      "0202020.",
      "0202020.",
      "02222220",
      "02222240",
      ".0222240",
      "..00000.",  };
  c.stamp(1, 2, hand);
  c.stampMirrored(9, 2, hand);
  c.stamp(7, 11, mouthBigO);
}

void p8048(Canvas& c) {
  drawFace(c, kYellow);
  eyePair(c, eyeArcDown, 4, 5);
  // The mouth sits a little right of centre, starting at column 8, because the microphone and the
  // fist holding it take columns 0-6.
  c.stamp(8, 10, {".KK.", "KMMK", "KMRK", ".KK."});
  // Microphone held up at the left side.
  c.stamp(0, 6, {
      ".KKK...",
      "KlLlK..",
      "KLlLK..",
      "KlLlK..",
      ".KKKK..",
      "..KkK..",
      ".K022K.",
      ".K0220.",
      "..0000.",
      "...KK..",
  });
}

void p8049(Canvas& c) {
  drawFace(c, kYellow);
  eyePair(c, eyeCross, 4, 5);
  c.stamp(5, 11, mouthFrown);
}

void p8050(Canvas& c) {
  drawFace(c, kYellow);
  eyePair(c, {".h.", "hGh", "G..", "hGh", "..G", "hGh", ".h."}, 4, 2);
  c.stamp(5, 11, mouthSmile);
}

void p8051(Canvas& c) {
  drawFace(c, kYellow);
  eyePair(c, eyeSquint, 4, 5);
  c.stamp(4, 10, {"KKKKKKKK..", "...KooqK..", "...KooqK..", "....KK...."});
}

void p8052(Canvas& c) {
  drawFace(c, kYellow);
  eyePair(c, {"KKKK", ".KK."}, 3, 5);
  // Streams from both eyes down the cheeks.
  c.stamp(3, 7, {"bB", "bB", "bB", "bB", "bB", "bB", "bB"});
  // The right stream repeats the left grid unmirrored, keeping the b cells on the left in both.
  // Column 13 is the matching position: 18 - 3 - 2 = 13. The mouth at columns 5-12 just fits
  // between them.
  c.stamp(13, 7, {"bB", "bB", "bB", "bB", "bB", "bB", "bB"});
  c.stamp(5, 10, {"..KKKK..", ".KMMMMK.", "KMMMMMMK", "KMMRRMMK", "KKKKKKKK"});
}

void p8053(Canvas& c) {
  drawFace(c, kYellow);
  eyePair(c, {".KK.", "KWKK", "KKKK", "KbbK", ".KK."}, 4, 4);
  // The drops fall just outside the eyes, which cover columns 4-7 and 10-13, and one row below
  // them.
  c.stamp(3, 9, {"b", "B"});
  c.stamp(14, 9, {"b", "B"});
  c.stamp(6, 12, {".KK..K", "K..KK."});
}

void p8054(Canvas& c) {
  drawFace(c, kYellow);
  eyePair(c, {"KK..", "..KK", "..KK"}, 3, 5);
  c.stamp(4, 8, tear);
  c.stamp(6, 12, {".KKKK.", "K....K"});
}

void p8055(Canvas& c) {
  drawFace(c, kYellow);
  // The brows take rows 3-4 and the eyes start at row 5. The angry face uses the same positions
  // and mouth, so the brow stamp alone changes the mood.
  eyePair(c, browWorry, 3, 3);
  eyePair(c, eye, 5, 5);
  c.stamp(5, 11, mouthFrown);
}

void p8056(Canvas& c) {
  drawFace(c, kYellow);
  // Bandana over the crown, knot at the left.
  c.stamp(0, 0, {
      "......KKKKKK......",
      "....KKRERRRRKK....",
      "...KRERRRRRRRRK...",
      "..KRRRRRRRRRRRrK..",
      "KKrRrRRrRRrRRrrrK.",
      "KRKKKKKKKKKKKKKKK.",
      "KrK...............",
      ".K................",
  });
  // Only the left eye is drawn, as the patch replaces the other. It starts at row 7, clear of the
  // bandana's hem on row 5.
  c.stamp(4, 7, eye);
  // Patch and its strap.
  c.stamp(8, 5, {
      "....K.",
      "..KKKK",
      ".KKkKK",
      ".KKKKK",
      "..KKK.",
  });
  c.stamp(5, 11, {"KKKKKKKK", "KWKWWKWK", "KMMMMMMK", "KWKWWKWK", ".KKKKKK."});
}

void p8057(Canvas& c) {
  drawFace(c, kYellow);
  eyePair(c, eyeBig, 4, 3);
  c.stamp(7, 10, {".KKKK.", "KMMMMK", "KMMMMK", "KMMMMK", ".KKKK."});
}

void p8058(Canvas& c) {
  drawFace(c, kYellow);
  eyePair(c, eyeArcDown, 3, 5);
  c.stamp(11, 10, {".KK.", "KMMK", ".KK."});
  c.stamp(14, 6, {"..K", ".KK", "KK."});
}

void p8059(Canvas& c) {
  drawFace(c, kYellow);
  eyePair(c, {"KKK", ".KK"}, 4, 5);
  // The mouth is 7 rows tall, from 8 to 14, so the eyes stay short, ending at row 6.
  c.stamp(6, 8, {".KKKK.", "KMMMMK", "KMMMMK", "KMMMMK", "KMRRMK", "KRRRRK", ".KKKK."});
}

void p8060(Canvas& c) {
  drawFace(c, kYellow);
  eyePair(c, eyeArcDown, 3, 6);
  c.stamp(8, 12, {"KKK"});
  // The h cells form a rim around the G strokes, so the letter stands out both on the face and
  // where it sticks out beyond it.
  c.stamp(0, 10, {
      "hhhhhh",
      "hGGGGh",
      "hhhGhh",
      ".hGhh.",
      "hhGhhh",
      "hGGGGh",
      "hhhhhh",
  });
}

void p8061(Canvas& c) {
  drawFace(c, kYellow);
  // The eyes start at row 3 and end at row 7, which leaves the lower left free for the question
  // mark from row 9 down.
  eyePair(c, eyeBigUp, 5, 3);
  c.stamp(8, 12, {"KKKK"});
  c.stamp(0, 9, {
      ".dddd.",
      "dccccd",
      "dcddcd",
      "dd.dcd",
      "..dcd.",
      "..ddd.",
      "..dcd.",
      "..ddd.",
  });
}

void p8062(Canvas& c) {
  drawFace(c, kYellow);
  eyePair(c, eyeArcUp, 3, 6);
  c.stamp(7, 11, mouthSmallSmile);
}

void p8063(Canvas& c) {
  drawFace(c, kYellow);
  eyePair(c, browUp, 3, 3);
  eyePair(c, eye, 5, 5);
  c.stamp(7, 11, {".KK.", "KRRK", "KrRK", ".KK."});
}

void p8064(Canvas& c) {
  drawFace(c, kYellow);
  eyePair(c, eyeDot, 5, 6);
  c.stamp(7, 12, {"KKKK"});
}

void p8065(Canvas& c) {
  drawFace(c, kYellow);
  c.stamp(3, 6, eyeArcUp);
  c.stamp(11, 5, eye);
  c.stamp(5, 11, mouthSmile);
}

void p8066(Canvas& c) {
  drawFace(c, kYellow);
  eyePair(c, browAngry, 3, 3);
  eyePair(c, eye, 5, 5);
  c.stamp(5, 11, mouthFrown);
}

void p8067(Canvas& c) {
  drawFace(c, kYellow);
  eyePair(c, {"KKK", "444"}, 4, 6);
  c.stamp(5, 11, {"KKK.....", "...KKK..", "......KK"});
  // This lays K cells on column 5 at rows 11 and 12. The first falls on the mouth's existing
  // corner; the second pulls that corner down, giving the crooked end.
  c.stamp(5, 11, {"K", "K"});
}

void p8068(Canvas& c) {
  drawFace(c, kYellow);
  eyePair(c, {".KK.", "KWWK", "KWKK", "KWWK", ".KK."}, 4, 4);
  c.stamp(4, 11, {".K..K..K..", "K.KK.KK.KK"});
  // Dots leave pixels as they are, so the two empty rows only move the single K down to column 4,
  // row 13. It lengthens the left end of the zigzag without disturbing the mouth stamped just
  // before.
  c.stamp(4, 11, {"..........", "..........", "K........."});
}

void p8069(Canvas& c) {
  drawFace(c, kPink);
  c.stamp(3, 4, eyeBigRight);
  c.stamp(10, 4, eyeBigRight);
  c.stamp(7, 11, mouthSmallSmile);
}

void p8070(Canvas& c) {
  drawFace(c, kYellow);
  // Eyes and mouth sit one row lower than in the common recipes, because the halo covers rows 0-4.
  eyePair(c, eye, 5, 6);
  c.stamp(5, 12, mouthSmile);
  c.stamp(2, 0, {
      "..mmmmmmmmmm..",
      ".myYYYYYYYYYum",
      "muYummmmmmuYum",
      ".muuuuuuuuuum.",
      "..mmmmmmmmmm..",
  });
}

void p8071(Canvas& c) {
  drawFace(c, kYellow);
  eyePair(c, eyeBigUp, 4, 3);
  // The drool leaves the mouth at its right corner and runs down columns 11-12 to the last row,
  // 17.
  c.stamp(5, 10, {"KKKKKKK.", ".KMMMMKK", "..KKKKcB", "......cB", "......cB", "......cB", ".....BcB", ".....BB."});
}

void p8072(Canvas& c) {
  drawFace(c, kYellow);
  eyePair(c, {"KKK"}, 4, 6);
  c.stamp(5, 11, mouthFrown);
  // The mark ends at row 5, one row above the right eye line. Its blank middle row and column
  // split it into four separate corners.
  c.stamp(11, 1, {".R.R.", "RR.RR", ".....", "RR.RR", ".R.R."});
}

void p8073(Canvas& c) {
  // Wrapped head: rolled strips run across with a slight slant, each lit
  // along its upper edge and shaded along its lower one, darker toward the
  // lower right like the face itself; one eye looks out of a gap that shows
  // the yellow face beneath.
  drawFace(c, kYellow);
  const Rgb seam{112, 112, 128}, lit{250, 250, 252}, mid{226, 230, 240},
      shaded{192, 196, 210}, dim{166, 170, 186};
  for (int y = 1; y < kSize - 1; ++y)
    for (int x = 1; x < kSize - 1; ++x) {
      // Key pixels are skipped so that the wrapping stays inside the disc. Outline pixels are
      // skipped because the replace call after the loop still has to find them by their
      // yellow-face colour.
      if (c.isKey(x, y) || c.get(x, y) == kYellow.outline) continue;
      // Going down a row adds 6 and going right a column adds 1, so the pattern repeats every 4
      // rows and climbs one row for every 6 columns. In column 8, rows 8 to 11 give 8, 14, 20 and
      // 2: two rows of the lit part, one of the shaded part, then the next seam.
      const int t = (y * 6 + x) % 24;  // across one strip, 4 rows wide
      const bool far = x + y > 20;
      // Values 0-5 are the seam, 6-14 the upper part of the strip and 15-23 the lower. Past the
      // diagonal x + y = 20 the last two take their darker versions: column 12, row 11 gives t = 6
      // with a sum of 23, so it is mid, not lit.
      Rgb p = t < 6 ? seam : t < 15 ? (far ? mid : lit) : (far ? dim : shaded);
      c.set(x, y, p);
    }
  c.replace(kYellow.outline, Rgb{58, 58, 72});
  // The gap: yellow face round the right eye, edged by the strips' shadow.
  c.stamp(8, 4, {
      "..kkkk..",
      ".k2333k.",
      "k23KK34k",
      "k33KK44k",
      ".k3KK4k.",
      "..kkkk..",
  });
}

void p8074(Canvas& c) {
  drawFace(c, kYellow);
  // The closed eyes are raised to rows 4-5 to make way for the grin, which is 12 cells wide and
  // starts at row 9.
  eyePair(c, eyeArcUp, 3, 4);
  c.stamp(3, 9, {
      "KKKKKKKKKKKK",
      "KWWKWWKWWKWK",
      ".KWWKWWKWWK.",
      "..KWWKWWKK..",
      "...KKKKKK...",
  });
}

void p8075(Canvas& c) {
  drawFace(c, kRed);
  eyePair(c, {".KK.", "KbBK", "KBdK", ".KK."}, 4, 4);
  c.stamp(5, 11, mouthTeeth);
}

void p8076(Canvas& c) {
  drawFace(c, kRed);
  eyePair(c, {"KKK..", ".KKKK"}, 2, 3);
  eyePair(c, {"KK", "KK"}, 5, 6);
  c.stamp(4, 10, {".KKKKKKKK.", "KWKWWKWWKK", "KMMMMMMMMK", "KWKWWKWWKK", ".KKKKKKKK."});
}

void p8077(Canvas& c) {
  drawFace(c, kDarkRed);
  // Horns stand on the crown, clear of the corners.
  c.stamp(1, 0, {"KK............KK", "KlK..........KlK", ".KlK........KlK.", "..KKK......KKK.."});
  eyePair(c, {"KK..", "KYK.", ".KKK"}, 3, 5);
  // The W cells next to K cells on rows 11 and 12 move inward as they go down, so the fangs taper
  // to points below the lip.
  c.stamp(4, 10, {"KKKKKKKKKK", ".KWKKKKWK.", "..KW..WK..", "...K..K..."});
}

void p8078(Canvas& c) {
  drawFace(c, kGreen);
  eyePair(c, eyeArcDown, 3, 6);
  c.stamp(5, 11, {"KKKKKKKK", "..KPPK..", "..KPpK..", "...KK..."});
  const Grid spark = {".B.", "BcB", ".B."};
  c.stamp(0, 0, spark);
  c.stamp(15, 0, spark);
  // Whatever the sparks put there, the two top corner pixels end up in the key colour.
  c.set(0, 0, kKey);
  c.set(17, 0, kKey);
}

void p8079(Canvas& c) {
  drawFace(c, kYellow);
  eyePair(c, eyeBigUp, 4, 3);
  c.stamp(5, 10, {"KKKKKKKK", ".KMMMMK.", "..KPPK..", "..KPpK..", "..KPpK..", "...KK..."});
}

void p8080(Canvas& c) {
  drawFace(c, kBlue);
  // The eyes are set low, at row 8, to stay clear of the cap, whose brim reaches row 5.
  eyePair(c, {"WK", "KK"}, 5, 8);
  c.stamp(6, 13, {"K....K", ".KKKK."});
  // Cap over the crown, brim to the right; headphones over it.
  c.stamp(1, 0, {
      ".....KKKKKK.....",
      "...KKgGGGGGKK...",
      "..KgGGGGGGGGhK..",
      ".KGGGGGGGGGGGhK.",
      ".KKKKKKKKKKKKKKK",
      "..........KhhhhK",
  });
  c.stamp(0, 5, {"KK", "RK", "RK", "rK", "KK"});
  c.stamp(16, 5, {"KK", "KR", "KR", "Kr", "KK"});
  c.stamp(0, 6, {"KR", "RR", "RR", "rr"});
  c.stamp(16, 6, {"RK", "RR", "Rr", "rr"});
  // The ear cups' top rows write K at columns 0 and 17, and clearing those two pixels to the key
  // colour rounds the cups off. This has to stay after the stamps, which would fill the pixels
  // again.
  c.set(0, 5, kKey);
  c.set(17, 5, kKey);
}

void p8081(Canvas& c) {
  // This ramp is used by one picture only, so it is built in place instead of being added to the
  // shared ones.
  drawFace(c, {{14, 14, 20}, {110, 110, 124}, {80, 80, 92}, {52, 52, 62}, {40, 40, 50}, {30, 30, 38}});
  c.stamp(2, 6, {"KKKKKKKKKKKKKK", "KsssssssssssSK", "KsKKssssssKKSK", "KSSSSSSSSSSSSK", "KKKKKKKKKKKKKK"});
  // The blank first row moves the glints down to row 8, where they replace the inner cell of each
  // eye's dark pair, at columns 5 and 12. They therefore have to come after the mask.
  c.stamp(3, 7, {"...........", "..W......W."});
}

void p8082(Canvas& c) {
  drawFace(c, kYellow);
  c.stamp(2, 4, {
      "KKKKKK..KKKKKK",
      "K3333KKKK3333K",
      "K3KK3K..K3KK3K",
      "K3333K..K3333K",
      "KKKKKK..KKKKKK",
  });
  c.stamp(1, 5, {"K"});
  c.stamp(16, 5, {"K"});
  c.stamp(5, 11, {"KKKKKKKK", "..KWWWWK", "..KWKWWK", "..KKKKK."});
}

void p8083(Canvas& c) {
  drawFace(c, kGrey);
  // Hood frames a dark mask; only a band of yellow skin shows the eyes.
  c.stamp(2, 3, {
      "..KKKKKKKKKK..",
      ".KkkkkkkkkkkK.",
      "KkkkkkkkkkkkkK",
      "KYYYYYYYYYYYYK",
      "KYKKYYYYYYKKYK",
      "KkkkkkkkkkkkkK",
      "KkkkkkkkkkkkkK",
      "KkkkkkkkkkkkkK",
      ".KkkkkkkkkkkK.",
      "..KKKKKKKKKK..",
  });
}

void p8084(Canvas& c) {
  drawFace(c, kYellow);
  eyePair(c, {"KK...", ".KKKK", "..KKK"}, 2, 5);
  // The two W cells on row 12, at columns 6 and 11, are the fangs, set just inside the corners of
  // the open mouth.
  c.stamp(4, 10, {"K........K", "KKKKKKKKKK", ".KW....WK.", "..KKKKKK.."});
}

void p8085(Canvas& c) {
  drawFace(c, kYellow);
  eyePair(c, eyeArcDown, 3, 6);
  eyePair(c, {"RRR", "rRR"}, 2, 9);
  c.stamp(7, 12, mouthSmallSmile);
}

void p8086(Canvas& c) {
  drawFace(c, kPaleBlue);
  eyePair(c, eyeDot, 5, 6);
  c.stamp(5, 12, mouthWavy);
}

void p8087(Canvas& c) {
  drawFace(c, kGreen);
  eyePair(c, eyeSquint, 4, 5);
  c.stamp(7, 10, {"K..K", ".KK.", ".KK.", "K..K"});
}

void p8088(Canvas& c) {
  // No drawFace call here, so the ramp has to be chosen by hand before painting; the digits in the
  // grid get their tones from it. The grid covers all 18 rows and columns.
  c.setRamp(kGreen);
  c.paint({
      "....0000000000....",
      "..00222233333300..",
      ".0222233333333340.",
      ".0222333333333340.",
      "022333333333333440",
      "02KKK33333333KKK40",
      "02KKKK333333KKKK40",
      "02KWKKK3333KWKKK40",
      ".03KKKK3333KKKK40.",
      ".033KKK3333KKK440.",
      "..03333333333440..",
      "..03333333334440..",
      "...033333334440...",
      "...0333KKKK4440...",
      "....0333334440....",
      ".....03344440.....",
      "......044550......",
      ".......0000.......",
  });
}

void p8089(Canvas& c) {
  // The ramp colours the digits only. The ears, cheeks, nose, eyes and whiskers are letters, so
  // choosing another fur ramp would leave them unchanged.
  c.setRamp(kLilac);
  c.paint({
      "..0............0..",
      ".0P0..........0P0.",
      ".0PP0000000000PP0.",
      ".0222222333333340.",
      "022222223333333340",
      "0222KK222333KK3340",
      "0222gK222333gK3340",
      "0222KK222333KK3340",
      "03PP3333pp3333PP40",
      "0KKK3333KK3333KKK0",
      "033KK33K33K33KK440",
      ".0333333KK3344440.",
      ".0333333333444440.",
      "..03333333444440..",
      "...033333444440...",
      "....00444445500...",
      "......0000000.....",
      "..................",
  });
}

void p8090(Canvas& c) {
  // Long hair falls past the shoulders into both lower corners.
  c.paint({
      "......mmmmmm......",
      "....mmyyYYYYmm....",
      "...myyYYYYYYYYm...",
      "..myYYYYYYYYYYum..",
      ".myYYYYYYYYYYYYum.",
      ".myYYYYYYYuusYYum.",
      "myYYuusssssssuYYum",
      "myYuKKKKsKKKKsuYum",
      "myYuKVvKKKVvKSuYum",
      "myYuKVVKsKVVKSuYum",
      "myYusKKssSKKSSuYum",
      "myYYussRERRsSSuYum",
      "myYYYussRRSSuYYYum",
      "myYYYYuSSSSSuYYYum",
      "myYYYYumsSSmuYYuum",
      "myYYYumBBbBBBmuYum",
      "myYYumBBBbBBBBmuum",
      "mmmmmmmmmmmmmmmmmm",
  });
}

void p8091(Canvas& c) {
  // A fuzzy germ: the round body with spines, odd eyes, open mouth.
  drawFace(c, kGreen);
  // The spines are single pixels listed as left and right pairs: the two columns of each pair add
  // up to 17, so they mirror each other. One that moves needs its partner moved too.
  const int spines[][2] = {{3, 1}, {14, 1}, {1, 3}, {16, 3}, {0, 5}, {17, 5},
                           {0, 12}, {17, 12}, {1, 14}, {16, 14}, {3, 16}, {14, 16}};
  for (const auto& s : spines) c.set(s[0], s[1], kGreen.outline);
  c.stamp(13, 2, {"2"});
  c.stamp(3, 5, eyeCross);
  c.stamp(9, 3, {".KKK.", "KWWWK", "KWKKK", "KWKKK", ".KKK."});
  c.stamp(5, 10, {".KKKKKK.", "KMMMMMMK", "KMRRMMMK", ".KKKKKK."});
  // The teeth overwrite two cells of the upper lip, at columns 6 and 9 on row 10, so they have to
  // be stamped after the mouth.
  c.stamp(6, 10, {"W..W"});
}

void p8092(Canvas& c) {
  drawFace(c, kBrown);
  eyePair(c, eye, 5, 5);
  c.stamp(5, 11, {"K......K", ".KKKKKK.", "..KWKWK.", "..KWKWK.", "..KKKKK."});
}

void p8093(Canvas& c) {
  drawFace(c, kYellow);
  // Eyes goggle out past the crown; the tongue unrolls to the bottom edge.
  c.stamp(2, 0, {".KKKK..KKKK.", "KWWWWKKWWWWK", "KWWKKWKWWKKW", "KWWKKWKWWKKW", "KWWWWKKWWWWK", ".KKKK..KKKK."});
  // Rows 2 and 3 of the eye grid end in W at column 13, where the right eye's outline runs. These
  // two writes darken those pixels and close the outline.
  c.set(13, 2, Rgb{30, 24, 34});
  c.set(13, 3, Rgb{30, 24, 34});
  // The tongue keeps its side walls at columns 7 and 10 all the way down, and the ninth row of the
  // grid lands on row 17, the last one.
  c.stamp(4, 9, {"K........K", ".KKKKKKKK.", "...KRRK...", "...KRrK...", "...KRrK...", "...KRRK...", "...KRrK...", "...KRrK...", "....KK...."});
}

void p8094(Canvas& c) {
  // Bent double, seen from behind and to the side: the bare bottom, two
  // cheeks and the cleft, is the highest point at the left; the shirted back
  // runs level from it to the shoulders, the head hangs below them looking
  // out, and the trousers lie bunched round the ankles above the shoes.
  c.setRamp(kPink);
  c.paint({
      "..................",
      "..00000000........",
      ".021120223KKKK....",
      "0211123033KEEEK...",
      "0211233034KERRRK..",
      "0222334044KRRRRRK.",
      "0233344044KrRRRRRK",
      "0333445045KrRRRRRK",
      ".0344505550KrRRRRK",
      "..00000000..KrrrK.",
      "..0340040.........",
      "..0340040.........",
      ".KBBBBBBBK........",
      "KbBdBBdBBK........",
      "KbBBdBBdBK........",
      "KdBdddBddK........",
      "KKKKKKKKKKK.......",
      "..................",
  });
  // The ramp changes between the two drawings: the body is already on the canvas in pink tones,
  // and the head's digits now come out yellow. Swapping the order would give both the wrong skin.
  c.setRamp(kYellow);
  // The head is stamped after the body because its top edge, on row 9, overlaps the last row of
  // the shirt at columns 12-15 and has to lie in front of it.
  c.stamp(10, 9, {
      "..0000..",
      ".022330.",
      "02233330",
      "0K3K3340",
      "02333340",
      "03K3K340",
      ".03KK440",
      "..0000..",
  });
}

void p8095(Canvas& c) {
  // A tall white cone, lit from the left, sits on a head lowered to make
  // room for it; its rim curves round the crown.
  c.setRamp(kBlue);
  c.paint({
      "........KK........",
      ".......KWwK.......",
      ".......KWwK.......",
      "......KWWwlK......",
      "......KWWwlK......",
      ".....KWWWwwlK.....",
      "....KWWWWWwwlK....",
      "..0KWWWWWWwwwlK0..",
      ".02KlWWWWWwwllK30.",
      ".02KKllllllllKK40.",
      "02211KKKKKKKK33440",
      "022223333333334440",
      "023333333333344440",
      "033333333333344450",
      ".0333333333334450.",
      ".0333333333444550.",
      "..04333344445550..",
      "....0000000000....",
  });
  // The eyes start at row 11, right below the cone's rim on row 10, and the mouth follows at row
  // 14, all lower than on an uncovered face.
  eyePair(c, {"WK", "KK"}, 5, 11);
  c.stamp(6, 14, {"K....K", ".KKKK."});
}

void p8096(Canvas& c) {
  // Two figures side by side, heads together: the green one's arm runs
  // across the blue one's back to a hand at the far side, the blue one's
  // arm round the green one's waist to a hand at the near side.
  c.setRamp(kYellow);
  c.paint({
      "..................",
      "..................",
      "..................",
      "..................",
      "..................",
      "..................",
      "..................",
      "..................",
      "..KKKKKK..KKKKKK..",
      ".KgGGGGGKKbBBBBBK.",
      ".KgGGGGGGGGGGGGYYK",
      ".KgGGGGGhhhhhhhuuK",
      ".KgGGGGGKKbBBBBBK.",
      "KYYbbbbbbbBBBBBBK.",
      "KuuddddddKbBBBBBK.",
      ".KhhhhhhKKddddddK.",
      "..KKKKKK..KKKKKK..",
      "..................",
  });
  const Grid head = {
      "..0000..",
      ".022330.",
      "02233330",
      "023K3K40",
      "02333340",
      "03K33K40",
      ".03KK440",
      "..0000..",
  };
  // The heads take rows 0-7, which the body grid leaves empty. Each is 8 wide, so columns 1-8 and
  // 9-16 touch without overlapping. Using one grid for both also makes them look the same way.
  c.stamp(1, 0, head);
  c.stamp(9, 0, head);
}

}  // namespace

// The drawing functions are local to this source file and can be reached only through the pointers
// returned here, so a new picture needs both a function and a row.
std::vector<Picture> facePictures() {
  // The rows run without a gap from 8001 to 8096, one per id. The id, the text and the function
  // are tied together only by standing in the same row, so a wrong pairing would still compile.
  std::vector<Picture> v = {
      {8001, "laughing, eyes shut as arcs, open mouth with teeth", p8001},
      {8002, "eyes shut, red tongue stuck out", p8002},
      {8003, "smiling, large round eyes looking up", p8003},
      {8004, "upside-down face", p8004},
      {8005, "equals-sign eyes, square-bracket mouth", p8005},
      {8006, "winking, wry smile", p8006},
      {8007, "clown: red nose, wide smile", p8007},
      {8008, "laughing with tears", p8008},
      {8009, "eyes sideways, tongue at the corner", p8009},
      {8010, "broad toothy grin", p8010},
      {8011, "excited: brows up, big eyes, huge mouth", p8011},
      {8012, "eyes shut, licking the lips", p8012},
      {8013, "squinting, lopsided smirk", p8013},
      {8014, "winking, blowing a kiss", p8014},
      {8015, "long-lashed blue eyes, puckered kiss", p8015},
      {8016, "heavy-lidded blue eyes, blushing, small red smile", p8016},
      {8017, "heart-shaped eyes, smile", p8017},
      {8018, "eyes shut, holding a bouquet", p8018},
      {8019, "rolling with laughter, tears", p8019},
      {8020, "goofy: one big and one small eye, two teeth", p8020}, 
      {8021, "big eyes glancing aside, small flat mouth", p8021},
      {8022, "squinting, long slanting mouth", p8022},
      {8023, "single eye, smile", p8023},
      {8024, "raised brows, blue eyes up, small mouth", p8024},
      {8025, "eyes rolled aside, short slanted mouth", p8025},
      {8026, "wide eyes, wavy uneasy mouth", p8026},
      {8027, "huge staring eyes, flat mouth", p8027},
      {8028, "eyes shut, red nose, laughing", p8028},
      {8029, "eyes up, slanted smirk", p8029},
      {8030, "eyes up, blushing, flat mouth", p8030},
      {8031, "flushed red and orange, glancing aside", p8031},
      {8032, "square eyes, flat mouth", p8032},
      {8033, "one brow raised, small round mouth", p8033},
      {8034, "one big eye, one small, tiny mouth", p8034},
      {8035, "furrowed brow, wide eyes, flat mouth", p8035},
      {8036, "baby's dummy", p8036},
      {8037, "mouth taped with a white cross", p8037},
      {8038, "zip for a mouth", p8038},
      {8039, "angry, heavy outline, one orange eye", p8039},
      {8040, "round blue-lensed glasses", p8040},
      {8041, "wide pale-blue visor", p8041},
      {8042, "sunglasses, cigarette, smoke", p8042},
      {8043, "blue-framed spectacles, small smile", p8043},
      {8044, "magnifying glass over one eye", p8044},
      {8045, "straight eyes, frown", p8045},
      {8046, "bruise round one eye", p8046},
      {8047, "both hands raised over the face", p8047},
      {8048, "holding a microphone", p8048},
      {8049, "crossed-shut eyes, frown", p8049},
      {8050, "dollar-sign eyes, smile", p8050},
      {8051, "eyes shut, orange tongue to the side", p8051},
      {8052, "bawling", p8052},
      {8053, "eyes welling with tears, wobbly mouth", p8053},
      {8054, "drooping teary eyes, slight frown", p8054},
      {8055, "worried brows, frown", p8055},
      {8056, "pirate", p8056},
      {8057, "shocked", p8057},
      {8058, "whistling", p8058},
      {8059, "yawning", p8059},
      {8060, "asleep", p8060},
      {8061, "question mark, eyes up", p8061},
      {8062, "happy arc eyes, small smile", p8062},
      {8063, "raised brows, small open red mouth", p8063},
      {8064, "dot eyes, short flat mouth", p8064},
      {8065, "wink, smile", p8065},
      {8066, "angry brows, frown", p8066},
      {8067, "half-closed eyes, crooked mouth", p8067},
      {8068, "wide dotted eyes, zigzag mouth", p8068},
      {8069, "pink face, glancing aside", p8069},
      {8070, "halo", p8070},
      {8071, "eyes up, drooling", p8071},
      {8072, "anger marks, frown", p8072},
      {8073, "wrapped in bandages", p8073},
      {8074, "arc eyes, huge grin", p8074},
      {8075, "red face, blue eyes, clenched teeth", p8075},
      {8076, "red face, furious, bared teeth", p8076},
      {8077, "devil", p8077},
      {8078, "green face, tongue, sparkles", p8078},
      {8079, "eyes up, tongue hanging out", p8079},
      {8080, "cap0and0headphones", p8080},
      {8081, "ninja", p8081},
      {8082, "black spectacles, buck teeth", p8082},
      {8083, "hood and mask", p8083},
      {8084, "evil eyes, fangs", p8084},
      {8085, "eyes shut, blushing", p8085},
      {8086, "pale blue face, wavy mouth", p8086},
      {8087, "green face, cross mouth", p8087},
      {8088, "alien head", p8088},
      {8089, "cat face", p8089},
      {8090, "girl with long blond hair", p8090},
      {8091, "germ monster", p8091},
      {8092, "brown face, buck teeth", p8092},
      {8093, "goggle-eyed creature, long tongue", p8093},
      {8094, "bending over, bare bottom", p8094},
      {8095, "blue face, pointed cap", p8095},
      {8096, "two figures hugging", p8096},
  };
  return v;
}

}  // namespace smileygen
