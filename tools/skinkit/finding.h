// A finding: one rule broken, recorded where the check runs with all it
// names, so that each front end formats it (skintool's line, the studio's
// JSON) and none reads it back from the text.
#ifndef TOOLS_SKINKIT_FINDING_H
#define TOOLS_SKINKIT_FINDING_H

#include <cstddef>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tools/skinkit/contract.h"

// What a finding is about.
enum class Subject : uint8_t {
  kNone,      // the library or the folder as a whole
  kRect,      // a layout rectangle (DORV_DIM), in note pixels
  kSetting,   // the icon count, the key colour, the credit, the toolbar
  kImage,     // one of the four images (RCDATA)
  kEmoticon,  // one bitmap of an emoticon library
  kResource,  // any other resource: one that does not belong
};

// How the edge names the subject before the message. The message never
// holds the label, so that a front end may name the subject its own way
// (the studio by its skin.ini name).
enum class Label : uint8_t {
  kNone,   // not named: the message says all ("missing DORV_DIM 25010")
  kId,     // "DORV_DIM 25022: message"
  kValue,  // "DORV_DIM 25010 (12, 49, 290, 170): message", the rectangle the record holds
  kImage,  // "RCDATA 1 (note image): message", the image as the contract calls it
};

struct Finding {
  std::string file;  // the file to mend: "note.png", "skin.ini", the template's name; empty: the library checked
  int line = 0;      // of skin.ini; 0 for none
  Subject subject = Subject::kNone;
  std::string type;  // the subject's resource type, "DORV_DIM", "RCDATA", "BITMAP"; empty for none
  uint16_t id = 0;   // and its id
  // What it points at, in the pixels of the subject's image (of the note
  // for a rectangle): a box, right and bottom exclusive, or one pixel.
  bool hasBox = false, hasPixel = false;
  RECT box = {};
  int pixelX = 0, pixelY = 0;
  Rule rule = Rule::kNone;
  std::string message;  // what is wrong, as the line after its place and label says it
  // The same in the record's terms, where skin.ini's differ (its icon count
  // is one number, the record four): a line placed elsewhere than in
  // skin.ini says this one.
  std::string recordMessage;
  Label label = Label::kNone;
  RECT value = {};  // for Label::kValue
  // A value for the subject that passes every check, when one is certain.
  bool hasSuggestion = false;
  RECT suggestion = {};
};

// A finding about a resource of a library: the subject's kind from the
// contract.
Finding ResourceFinding(Rule rule, const ResourceKey &type, uint16_t id, const std::string &message);
// One whose subject the edge names before the message.
Finding LabelledFinding(Rule rule, const ResourceKey &type, uint16_t id, const std::string &message);
// One about a layout record, labelled with the rectangle it holds and
// pointing at it.
Finding RectFinding(Rule rule, uint16_t id, const RECT &held, const std::string &message);
// One with no subject.
Finding PlainFinding(Rule rule, const std::string &message);
// One with no subject about the file `file`: "FILE: message".
Finding FileProblem(Rule rule, const std::string &file, const std::string &message);
void PointAtBox(Finding &finding, int left, int top, int right, int bottom);
void PointAtPixel(Finding &finding, int x, int y);

// The findings of one call: the first kFindingsShown kept, the rest only
// counted, so that a hostile input of a million faults costs a count.
struct FindingList {
  std::vector<Finding> shown;
  size_t unshown = 0;

  void push_back(Finding finding);
  bool empty() const { return shown.empty() && !unshown; }
  size_t Total() const { return shown.size() + unshown; }
  std::vector<Finding>::const_iterator begin() const { return shown.begin(); }
  std::vector<Finding>::const_iterator end() const { return shown.end(); }
};

// "DORV_DIM 25010 (12, 49, 290, 170)", "RCDATA 1 (note image)"; empty for
// a finding the message says all of.
std::string FindingLabel(const Finding &finding);
// "skin.ini:14: LABEL: message", "note.png: message", or the message alone.
std::string FindingText(const Finding &finding);
// "262044 more problems not shown", for a list past its bound;
// empty when every finding is shown.
std::string UnshownText(const FindingList &list);

#endif  // TOOLS_SKINKIT_FINDING_H
