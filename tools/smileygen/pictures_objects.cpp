// Symbols, hands and objects, 8097-8121: discs and signs from the face
// shape, the rest full hand-made grids.
#include <cmath>

#include "face.h"
#include "pictures.h"

namespace smileygen {

namespace {

// 3 x 5 letters for badges and signs.
struct Glyph {
  // Compared exactly by text(), so case counts: 'b' has a shape here and 'B' has none.
  char ch;
  // Five rows from the top, '#' for ink. text() reads three characters of each row without testing
  // the length, so a new glyph needs five full strings of three.
  const char* rows[5];
};
// The lower-case r leaves its first two rows empty, so it stands on the same bottom row as b while
// b keeps its tall stem.
const Glyph kFont[] = {
    {'S', {"###", "#..", "###", "..#", "###"}},
    {'T', {"###", ".#.", ".#.", ".#.", ".#."}},
    {'O', {"###", "#.#", "#.#", "#.#", "###"}},
    {'P', {"##.", "#.#", "##.", "#..", "#.."}},
    {'M', {"#.#", "###", "###", "#.#", "#.#"}},
    {'b', {"#..", "#..", "##.", "#.#", "##."}},
    {'r', {"...", "...", "##.", "#..", "#.."}},
};

// Puts the top left corner of the first letter at (x, y). The advance of 4 is three columns of
// letter and one of gap, so n letters cover 4n - 1 columns: "STOP" takes 15. Pixels without '#'
// are left as they were, so the sign has to be painted first.
void text(Canvas& c, int x, int y, const char* s, char ink, int advance = 4) {
  // x moves on whether or not a glyph was found, so a character missing from kFont leaves a blank
  // of one letter's width.
  for (; *s; ++s, x += advance)
    for (const Glyph& g : kFont)
      if (g.ch == *s)
        for (int row = 0; row < 5; ++row)
          for (int col = 0; col < 3; ++col)
            if (g.rows[row][col] == '#') c.set(x + col, y + row, c.resolve(ink));
}

// The base of the round signs. The ramp goes in before the stamp because the face shape takes its
// shades from it; the lettering or symbol is put on top afterwards.
void disc(Canvas& c, const Ramp& r) {
  c.setRamp(r);
  c.stamp(0, 0, kFaceShape);
}

// Works pixel by pixel over a finished disc: black where the radius lies in the hub or where angle
// and radius both lie in a blade, and the disc's yellow left standing elsewhere.
void p8097(Canvas& c) {
  // Three annular blades round a hub, one pointing down: cut by angle and
  // radius so that the blades come out even.
  disc(c, kYellow);
  const double kPi = 3.14159265358979;
  // The outermost rows and columns are passed over; the black stops at radius 7.3 and has no
  // business there.
  for (int y = 1; y < kSize - 1; ++y)
    for (int x = 1; x < kSize - 1; ++x) {
      // Background pixels and the disc's outline keep their colour, so the blades cannot spill
      // past the rim.
      if (c.isKey(x, y) || c.get(x, y) == kYellow.outline) continue;
      // Measured from pixel centres to the middle of an 18-pixel grid: columns 8 and 9 give -0.5
      // and +0.5, which keeps left and right alike.
      const double dx = x + 0.5 - 9.0, dy = y + 0.5 - 9.0;
      const double r = std::sqrt(dx * dx + dy * dy);
      double a = std::atan2(dy, dx) * 180.0 / kPi;  // 90 = straight down
      bool blade = false;
      // The centres are 120 degrees apart. As y grows downwards, 210 points to the upper left and
      // -30 to the upper right.
      for (double centre : {90.0, 210.0, -30.0}) {
        // remainder() folds the difference into -180 to 180. atan2 gives -150 for the blade
        // centred on 210: the plain difference is -360, which folds to 0, a hit.
        double d = std::fabs(std::remainder(a - centre, 360.0));
        // Thirty degrees to either side makes blades of 60 degrees with gaps of 60 between them.
        if (d <= 30.0) blade = true;
      }
      // Down column 9, row 10 has r = 1.58 and is hub, row 11 has 2.55 and stays yellow as the
      // ring between, rows 12 to 15 are blade, and row 16 with 7.52 is past the blade's end.
      if (r < 1.8 || (blade && r > 2.7 && r < 7.3)) c.set(x, y, c.resolve('K'));
    }
}

// Three tiers, each closed below by a row of m. The n cells light the left side, and the extra m
// cells at the right of the lowest tiers shade the other.
void p8098(Canvas& c) {
  c.paint({
      "..................",
      "........mm........",
      ".......mnm........",
      "......mnNNm.......",
      ".....mnNNNNm......",
      "....mmmmmmmmm.....",
      "....mnnNNNNNNm....",
      "...mnNNNNNNNNNm...",
      "...mmmmmmmmmmmm...",
      "..mnnNNNNNNNNNNm..",
      ".mnNNNNNNNNNNNNNm.",
      ".mnNNNNNNNNNNNNmm.",
      ".mmmmmmmmmmmmmmmm.",
      "mnnNNNNNNNNNNNNNNm",
      "mnNNNNNNNNNNNNNNmm",
      "mNNNNNNNNNNNNNNmmm",
      ".mmmmmmmmmmmmmmmm.",
      "..................",
  });
}

// Hands share the face's yellow so they sit with the faces.
void p8099(Canvas& c) {
  // Set before painting, since the digits in the grid are shades of the current ramp.
  c.setRamp(kYellow);
  // 0 is the outline, 2 the lit left side of a finger, 3 the body and 4 the shade on the right.
  // The other hands use the digits the same way.
  c.paint({
      "........00........",
      ".......0220.......",
      ".......0230.......",
      ".......0230.......",
      ".......0230.......",
      ".......0230.......",
      ".....000230000....",
      "....0220230230....",
      "...0022023023400..",
      "...0230230230340..",
      "...0233333333340..",
      "...0233333333340..",
      "...0333333333440..",
      "....033333334440..",
      ".....0333334440...",
      ".....0333334440...",
      ".....0000000000...",
      "..................",
  });
}

// The outer two fingers start at the top row and the folded middle two at the sixth. The thumb is
// the bar of 2s lying across the palm inside its own outline of 0s.
void p8100(Canvas& c) {
  c.setRamp(kYellow);
  c.paint({
      "....00......00....",
      "...0220....0230...",
      "...0230....0230...",
      "...0230....0230...",
      "...0230....0230...",
      "...0230000000230..",
      "...0230230230230..",
      "...0230230230340..",
      "...0233333333340..",
      "...0233000003340..",
      "...0230222230340..",
      "...0233000003440..",
      "....033333334440..",
      ".....0333334440...",
      ".....0333334440...",
      ".....0000000000...",
      "..................",
      "..................",
  });
}

// Shared by p8101 and p8102, so an edit here changes both pictures. It holds ramp digits and no
// colours: whoever paints it sets the ramp first.
const Grid kThumbUp = {
    "..................",
    ".......00.........",
    "......0220........",
    "......0230........",
    ".....02330........",
    ".....02330........",
    "....023330000000..",
    ".0000233332222230.",
    ".0220033330000000.",
    ".0230333332222340.",
    ".0230333330000000.",
    ".0230333333222340.",
    ".0230333333000040.",
    ".023033333322340..",
    ".023033333300000..",
    ".044044444444400..",
    ".000000000000000..",
    "..................",
};

// Thumb down is the thumb-up grid with its rows in reverse order, a mirror image and not a half
// turn: the fist keeps its left and right, and the shaded bottom edge of the cuff becomes the top
// one.
void p8101(Canvas& c) {
  c.setRamp(kYellow);
  Grid g = kThumbUp;
  // Row 0 is taken from row 17 and so on, so the thumb's tip goes from row 1 to row 16. The
  // characters within a row keep their order.
  Grid flipped(g.rbegin(), g.rend());
  c.paint(flipped);
}

void p8102(Canvas& c) {
  c.setRamp(kYellow);
  c.paint(kThumbUp);
}

// The row of M is the line where the lips meet; the E cells are the gloss on each lip.
void p8103(Canvas& c) {
  c.paint({
      "..................",
      "..................",
      "..................",
      "..................",
      "....rrrr..rrrr....",
      "..rrRERRrrRERRrr..",
      ".rRREERRRRRRRRRRr.",
      "rRRRRRRRRRRRRRRRRr",
      "rMMMMMMMMMMMMMMMMr",
      "rRRRRRRRRRRRRRRRRr",
      ".rRRERRRRRRRRRRrr.",
      "..rRREERRRRRRRrr..",
      "...rrRRRRRRRrrr...",
      ".....rrrrrrrr.....",
      "..................",
      "..................",
      "..................",
      "..................",
  });
}

// Bloom in r, R and E, stem and leaves in h and G. The stem begins in the row right under the
// bloom, and the two leaves join it at different heights.
void p8104(Canvas& c) {
  c.paint({
      "..................",
      ".......rrrr.......",
      ".....rrERRRrr.....",
      "....rERrrrRRRr....",
      "....rRrEERrRRr....",
      "....rRRrrrRRrr....",
      ".....rRRRRRrr.....",
      "......rrrrrr......",
      "........hh........",
      "...hhh..hGh.......",
      "..hgGGh.hGh.......",
      "...hGGGhGh........",
      "....hhhGGh..hhh...",
      "........hGhhGgGh..",
      "........hGGGGGh...",
      "........hGhhhh....",
      "........hGh.......",
      "........hhh.......",
  });
}

// The E and W cells put a glint on the left lobe, and q shades the lower right edge.
void p8105(Canvas& c) {
  c.paint({
      "..................",
      "..................",
      "...rrrr....rrrr...",
      "..rEERRr..rRRRRr..",
      ".rEWERRRrrRRRRRRr.",
      ".rEERRRRRRRRRRRRr.",
      ".rERRRRRRRRRRRRqr.",
      ".rRRRRRRRRRRRRRqr.",
      "..rRRRRRRRRRRRqr..",
      "...rRRRRRRRRRqr...",
      "....rRRRRRRRqr....",
      ".....rRRRRRqr.....",
      "......rRRRqr......",
      ".......rRqr.......",
      "........rr........",
      "..................",
      "..................",
      "..................",
  });
  // Recolours the body after painting, when there are R pixels to change; the outline, glint and
  // shade have letters of their own.
  c.replace(c.resolve('R'), Rgb{246, 74, 36});
}

// The stamp covers columns 3 to 13 and rows 5 to 11. Its dots leave the disc showing, here as in
// the other stamped signs.
void p8106(Canvas& c) {
  disc(c, kYellow);
  c.stamp(3, 5, {
      "...K.......",
      "..KK.......",
      ".KKKKKKKKKK",
      "KKKKKKKKKKK",
      ".KKKKKKKKKK",
      "..KK.......",
      "...K.......",
  });
}

// The arrow of p8106 mirrored, in ink m. Column x becomes 17 - x, so columns 3 to 13 turn into 4
// to 14, hence the offset of 4 in place of 3.
void p8107(Canvas& c) {
  disc(c, kYellow);
  c.stamp(4, 5, {
      ".......m...",
      ".......mm..",
      "mmmmmmmmmm.",
      "mmmmmmmmmmm",
      "mmmmmmmmmm.",
      ".......mm..",
      ".......m...",
  });
}

// The w cells shade the strokes' lower ends, and the empty row parts the hook from the dot.
void p8108(Canvas& c) {
  disc(c, kBlue);
  c.stamp(5, 3, {
      ".WWWWW.",
      "WWwwwWW",
      "WW...WW",
      "....WWw",
      "...WWw.",
      "...WW..",
      "...ww..",
      ".......",
      "...WW..",
      "...WW..",
  });
}

// Lettered by a stamp and not by text(), which gives an M three columns wide; this one has five,
// enough for its slanting strokes.
void p8109(Canvas& c) {
  disc(c, kYellow);
  c.stamp(3, 6, {
      "RRR..R...R",
      "R.R..RR.RR",
      "RRR..R.R.R",
      "R....R...R",
      "R....R...R",
  });
  // A second pass over the P alone, turning most of its stem to r and filling its hole. It must
  // follow the first stamp, which would cover the stem's r cells again.
  c.stamp(3, 6, {"r..", ".r.", "r..", "r..", "r.."});
}

// An octagon with a white band inside the outline. Rows 6 to 11 are plain red from edge to edge to
// leave room for the word.
void p8110(Canvas& c) {
  c.paint({
      ".....KKKKKKKK.....",
      "....KWWWWWWWWK....",
      "...KWEERRRRRRWK...",
      "..KWERRRRRRRRRWK..",
      ".KWERRRRRRRRRRRWK.",
      "KWERRRRRRRRRRRRRWK",
      "KRRRRRRRRRRRRRRRRK",
      "KRRRRRRRRRRRRRRRRK",
      "KRRRRRRRRRRRRRRRRK",
      "KRRRRRRRRRRRRRRRRK",
      "KRRRRRRRRRRRRRRRRK",
      "KRRRRRRRRRRRRRRRRK",
      "KWRRRRRRRRRRRRRrWK",
      ".KWRRRRRRRRRRRrWK.",
      "..KWRRRRRRRRRrWK..",
      "...KWrrrrrrrrWK...",
      "....KWWWWWWWWK....",
      ".....KKKKKKKK.....",
  });
  // The letters start at columns 1, 5, 9 and 13 and end at column 15, in rows 7 to 11, inside the
  // plain red rows.
  text(c, 1, 7, "STOP", 'W');
}

void p8111(Canvas& c) {
  // A white swoosh dips across the disc and rises behind a brown glass
  // bottle: crown cap, neck, shoulders, a white label, light down its left.
  disc(c, kRed);
  // Stamped before the bottle, whose columns 10 to 15 then cover the right end of the swoosh.
  c.stamp(1, 4, {
      "...............",
      "...............",
      "............WW.",
      "WW.......WWWWw.",
      ".WWW...WWWWww..",
      "..wWWWWWWww....",
      "....wwwww......",
  });
  // Fills columns 10 to 15 and rows 1 to 15; the dots beside the neck let disc and swoosh show
  // through.
  c.stamp(10, 1, {
      "..KK..",
      ".KlLK.",
      ".KKKK.",
      "..KnK.",
      "..KnK.",
      ".KnNNK",
      "KnNNNK",
      "KnNNmK",
      "KWWWlK",
      "KWRRlK",
      "KWWWlK",
      "KnNNmK",
      "KnNmmK",
      "KnNmmK",
      ".KKKK.",
  });
}

void p8112(Canvas& c) {
  // Hung from a hook by two cords; the board reaches the bottom corners.
  c.paint({
      "........KK........",
      ".......KlLK.......",
      "......K.KK.K......",
      ".....K......K.....",
      "....K........K....",
      "...K..........K...",
      "..K............K..",
      "KKKKKKKKKKKKKKKKKK",
      "KbbbbbbbbbbbbbbbdK",
      "KbBBBBBBBBBBBBBBdK",
      "KbBBBBBBBBBBBBBBdK",
      "KbBBBBBBBBBBBBBBdK",
      "KbBBBBBBBBBBBBBBdK",
      "KbBBBBBBBBBBBBBBdK",
      "KbBBBBBBBBBBBBBBdK",
      "KbBBBBBBBBBBBBBBdK",
      "KddddddddddddddddK",
      "KKKKKKKKKKKKKKKKKK",
  });
  // The board gets its own blues once painted: B is the face of the board and b its lit top and
  // left rim. The d cells at the right and bottom are left alone.
  c.replace(c.resolve('B'), Rgb{26, 50, 150});
  c.replace(c.resolve('b'), Rgb{60, 90, 190});
  // Eleven columns from 3 to 13 in rows 10 to 14, which leaves one row of the board's face free
  // above and below.
  text(c, 3, 10, "brb", 'W');
}

// Foam in W, beer in Y with y for light at the left and u for shade at the right. The dots inside
// the handle are background seen through it.
void p8113(Canvas& c) {
  c.paint({
      "..................",
      "....KKKKKKKK......",
      "...KWWWWWWWlK.....",
      "..KWWWwWWWWWlK....",
      "..KwWWWWWwWllK....",
      "..KyYYYYYYYYuKKKK.",
      "..KyWYYYYYYYuKllLK",
      "..KyWYYYYYYYuK..LK",
      "..KyWYYYYYYYuK..LK",
      "..KyWYYYYYYYuK..LK",
      "..KyYYYYYYYYuK..LK",
      "..KyYYYYYYYYuKllLK",
      "..KyYYYYYYYYuKKKK.",
      "..KyYYYYYYYYuK....",
      "..KluuuuuuuuLK....",
      "..KllllllllLLK....",
      "...KKKKKKKKKK.....",
      "..................",
  });
}

// The steam in L is kept off the cup by one empty row; the saucer is the separate outlined bar
// beneath.
void p8114(Canvas& c) {
  c.paint({
      "......L...L.......",
      ".....L...L...L....",
      "......L...L.L.....",
      ".....L...L...L....",
      "......L...L.L.....",
      "..................",
      "..KKKKKKKKKKKK....",
      "..KmNNNNNNNNmK....",
      "..KWWWWWWWWWlKKK..",
      "..KWWWWWWWWWlKllK.",
      "..KWWWWWWWWWlK.lK.",
      "..KWWWWWWWWWlK.lK.",
      "..KWWWWWWWWllKllK.",
      "...KwWWWWWWlKKKK..",
      "....KwwwwllK......",
      ".KKKKKKKKKKKKKKK..",
      ".KlllllllllllllK..",
      "..KKKKKKKKKKKKK...",
  });
}

// The ribbon in R and r runs down the middle and once across the box, under a bow with two loops.
void p8115(Canvas& c) {
  c.paint({
      "..................",
      "....KKK...KKK.....",
      "...KRERK.KRRrK....",
      "...KRrRRKRRrRK....",
      "....KKRRRRKKK.....",
      ".KKKKKKrRKKKKKKKK.",
      ".KbbbbbKRrKbbbbdK.",
      ".KKKKKKKRrKKKKKKK.",
      "..KbBBBKRrKBBBdK..",
      "..KbBBBKRrKBBBdK..",
      "..KbBBBKRrKBBBdK..",
      "..KRRRRRRRRRRRrK..",
      "..KrrrrKRrKrrrrK..",
      "..KbBBBKRrKBBBdK..",
      "..KbBBBKRrKBBBdK..",
      "..KbddddRrddddddK.",
      "..KKKKKKKKKKKKKK..",
      "..................",
  });
}

// The inner edge is a face in profile, with a single K for the eye and a pair for the mouth; u
// shades the outer curve below.
void p8116(Canvas& c) {
  c.paint({
      "..................",
      ".....KKKKK........",
      "...KKyYYYK........",
      "..KyYYYKK.........",
      ".KyYYYK...........",
      ".KyYYK............",
      "KyYYYK............",
      "KyYKYK............",
      "KYYYYK............",
      "KYYYYYK...........",
      "KYYYYYK......KK...",
      "KuYKKYYK....KuK...",
      ".KuYYYYYKKKKuuK...",
      ".KuuYYYYYYYuuK....",
      "..KuuYYYYYuuK.....",
      "...KKuuuuuKK......",
      ".....KKKKK........",
      "..................",
  });
}

// Eight rays of o, four straight and four slanting, each with its own outline round the disc.
void p8117(Canvas& c) {
  c.paint({
      "..................",
      "........KK........",
      "..K.....KoK....K..",
      "..KoK..KooK..KoK..",
      "...KoKKKKKKKKoK...",
      "....KKyYYYYuKK....",
      ".....KyYYYYYuK....",
      ".KKKKyYYYYYYYuKKK.",
      ".KooKYYYYYYYYuKooK",
      "..KKKYYYYYYYYuKKK.",
      ".....KYYYYYYuK....",
      ".....KKuYYYuKK....",
      "....KoKKKKKKKoK...",
      "...KoK..KoK..KoK..",
      "..KK....KoK...KK..",
      ".........K........",
      "..................",
      "..................",
  });
}

// One outline holds head, stem and flag, so the note has no seams where they join.
void p8118(Canvas& c) {
  c.paint({
      "..................",
      ".......KK.........",
      ".......KBK........",
      ".......KBBK.......",
      ".......KBKBK......",
      ".......KBKKBK.....",
      ".......KBK.KBK....",
      ".......KBK..KBK...",
      ".......KBK...KK...",
      ".......KBK........",
      ".......KBK........",
      "...KKKKKBK........",
      "..KbBBBBBK........",
      ".KbBBBBBBK........",
      ".KBBBBBBdK........",
      "..KBBBBdK.........",
      "...KKKKK..........",
      "..................",
  });
}

// From the top: cistern, the wider seat, the bowl narrowing below it, and the foot. The l cells
// keep the shade on the right.
void p8119(Canvas& c) {
  c.paint({
      "..................",
      "...KKKKKKKK.......",
      "...KWWWWWWK.......",
      "...KWwwwwlK.......",
      "...KWWWWWlK.......",
      "...KWWWWWlK.......",
      "...KKKKKKKKKKKKK..",
      "..KWWWWWWWWWWWWlK.",
      "..KLLLLLLLLLLLLLK.",
      "..KWWWWWWWWWWWllK.",
      "...KWWWWWWWWWllK..",
      "....KKWWWWWWlKK...",
      "......KWWWWlK.....",
      "......KWWWllK.....",
      "......KWWWllK.....",
      ".....KWWWWWllK....",
      ".....KKKKKKKKK....",
      "..................",
  });
}

// The glare on the screen is a slanting band: c moves one column left with each row down, with b
// on both sides. The lone R in the strip below the screen is a small lamp or knob.
void p8120(Canvas& c) {
  c.paint({
      ".....K.....K......",
      "......K...K.......",
      ".......K.K........",
      "..KKKKKKKKKKKKK...",
      ".KlllllllllllllK..",
      ".KlKKKKKKKKKKLlKK.",
      ".KlKbbcbBBBBKLlKLK",
      ".KlKbcbBBBBBKLlKLK",
      ".KlKcbBBBBBBKLlKLK",
      ".KlKbBBBBBBdKLlKLK",
      ".KlKBBBBBBddKLlKLK",
      ".KlKKKKKKKKKKLlKLK",
      ".KllllllllllllLKLK",
      ".KLLLLLLLLRLKLLKK.",
      ".KKKKKKKKKKKKKKK..",
      "...KK.......KK....",
      "..................",
      "..................",
  });
}

// The mark is two columns wide, parted from its dot by one plain row. y lights the left slope; q
// shades the right one and the base.
void p8121(Canvas& c) {
  c.paint({
      "..................",
      "........KK........",
      ".......KyoK.......",
      "......KyooqK......",
      "......KyooqK......",
      ".....KyoKKoqK.....",
      ".....KyoKKoqK.....",
      "....KyooKKooqK....",
      "....KyooKKooqK....",
      "...KyoooKKoooqK...",
      "...KyoooKKoooqK...",
      "..KyooooooooooqK..",
      "..KyooooKKooooqK..",
      ".KyoooooKKoooooqK.",
      ".KqqqqqqqqqqqqqqK.",
      "..KKKKKKKKKKKKKK..",
      "..................",
      "..................",
  });
}

}  // namespace

// Ties each number to its title and drawing function. The functions are local to this source, so a
// new picture is reached from outside only through a row here. The rows run from 8097 to 8121 with
// no gap.
std::vector<Picture> objectPictures() {
  std::vector<Picture> v = {
      {8097, "radiation trefoil", p8097},
      {8098, "heap of dung", p8098},
      {8099, "middle finger", p8099},
      {8100, "index and little fingers", p8100},
      {8101, "thumb down", p8101},
      {8102, "thumb up", p8102},
      {8103, "red lips", p8103},
      {8104, "rose", p8104},
      {8105, "heart", p8105},
      {8106, "yellow button, arrow left", p8106},
      {8107, "yellow button, arrow right", p8107},
      {8108, "blue button, question mark", p8108},
      {8109, "badge lettered PM", p8109},
      {8110, "STOP sign", p8110},
      {8111, "red disc with swirl and bottle", p8111},
      {8112, "hanging sign lettered brb", p8112},
      {8113, "mug of beer", p8113},
      {8114, "steaming cup", p8114},
      {8115, "wrapped present", p8115},
      {8116, "crescent moon with a face", p8116},
      {8117, "sun", p8117},
      {8118, "quaver", p8118},
      {8119, "toilet", p8119},
      {8120, "television", p8120},
      {8121, "warning triangle", p8121},
  };
  return v;
}

}  // namespace smileygen
