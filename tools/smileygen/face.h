// The round face every smiley starts from, its colour ramps, and the small
// stamps (eyes, mouths, brows, tears) the face pictures are assembled from.
#ifndef SMILEYGEN_FACE_H
#define SMILEYGEN_FACE_H

#include "canvas.h"

namespace smileygen {

// Body colours. Each keeps its outline dark so that the outline, never a
// light tone, is what borders the key colour.
extern const Ramp kYellow;
extern const Ramp kPink;
extern const Ramp kRed;
extern const Ramp kDarkRed;
extern const Ramp kGreen;
extern const Ramp kPaleBlue;
extern const Ramp kBlue;
extern const Ramp kBrown;
extern const Ramp kLilac;
extern const Ramp kGrey;

// Outline, fill and light (upper left) / shadow (lower right) of the round
// face; sets the canvas ramp so that later digit cells match the face.
void drawFace(Canvas& c, const Ramp& r);
// The same disc shape alone, for buttons and badges.
extern const Grid kFaceShape;

// Stamps. Coordinates in the comments are where the face recipes usually
// place them: eyes at rows 5-8, left eye from column 4-5, mouth rows 10-14.
namespace st {
extern const Grid eye;          // 2x3 solid oval
extern const Grid eyeTall;      // 2x4
extern const Grid eyeDot;       // 1x2
extern const Grid eyeArcUp;     // 4x2 closed eye, happy arch
extern const Grid eyeArcDown;   // 4x2 closed eye, sleepy curve
extern const Grid eyeLine;      // 3x1 flat shut
extern const Grid eyeBigUp;     // 4x5 white, pupil at the top
extern const Grid eyeBigRight;  // 4x5 white, pupil to the right
extern const Grid eyeBigLeft;   // 4x5 white, pupil to the left
extern const Grid eyeBig;       // 4x5 white, pupil centred
extern const Grid eyeSquint;    // 3x3 ">" squeezed shut (left eye; mirror for right)
extern const Grid eyeCross;     // 3x3 "x"
extern const Grid eyeWink;      // 4x2 wink (like arc but flatter)

extern const Grid mouthSmile;     // 8x3
extern const Grid mouthSmallSmile;// 4x2
extern const Grid mouthGrin;      // 8x4 open smile with teeth
extern const Grid mouthLaugh;     // 8x5 wide open, teeth and tongue
extern const Grid mouthFlat;      // 6x1
extern const Grid mouthFrown;     // 6x3
extern const Grid mouthO;         // 3x3 small round
extern const Grid mouthBigO;      // 4x4 round open
extern const Grid mouthWavy;      // 8x2
extern const Grid mouthTongue;    // 6x5 smile with red tongue out
extern const Grid mouthSmirk;     // 6x3 lopsided, rising to the right
extern const Grid mouthTeeth;     // 8x3 clenched teeth

extern const Grid browUp;    // 3x1 raised (left; mirror for right)
extern const Grid browAngry; // 4x2 slanting down to the nose (left)
extern const Grid browWorry; // 4x2 slanting up to the nose (left)
extern const Grid tear;      // 2x3 blue drop
extern const Grid blush;     // 3x1 pink cheek
}  // namespace st

}  // namespace smileygen

#endif
