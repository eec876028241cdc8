// Checking a library against the contract the host relies on. Each check
// returns its findings as records so that tests can look at them directly;
// the check command prints one violation a line.
#ifndef TOOLS_SKINKIT_CHECK_H
#define TOOLS_SKINKIT_CHECK_H

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "tools/skinkit/finding.h"
#include "tools/skinkit/library.h"
#include "tools/skinkit/pixels.h"

struct CheckReport {
  LibraryKind kind = LibraryKind::kUnknown;
  FindingList violations;
  std::vector<std::string> notes;  // what could not be checked, and why
};

// The skin's resource set, structure, images, key colour and layout. Runs
// the skin's exports when its code is loaded (LoadLibraryModule).
CheckReport CheckSkinLibrary(const Library &library);
// The images' pixel rules and the layout's, on pixels and rectangles alone
// (by RCDATA and DORV_DIM id, as GetPNGSkin and GetRectangle give them):
// what a drawing is held to before any library holds it.
CheckReport CheckSkinArtwork(const std::map<uint16_t, Image> &images, const std::map<uint16_t, RECT> &rects);
// The emoticon set: types, ids, languages, sizes, headers, pixels.
CheckReport CheckEmoticonLibrary(const Library &library);
// Tells the kind from the resources and runs the matching check: first on
// the data alone (headers, imports, resources, images), and only when that
// passes, with the library's code loaded through `runner` and its exports
// called. Null `runner`: the data alone, and a note that the code was not
// run.
CheckReport CheckLibrary(Library &library, const LibraryRunner *runner);

// Shared by both checks: exports and imports of a PE image.
void CheckImports(const Library &library, FindingList &violations);

// The pixels of one rule broken in one image, as one finding pointing at
// them: "near the key colour: 3 pixels within ...", after its subject's label.
struct PixelTally;
Finding TallyFinding(Rule rule, const ResourceKey &type, uint16_t id, const PixelTally &tally);

// Resources that do not belong, gathered by type: a library of thousands
// of them gives a line per type, the first few names and how many more.
struct UnexpectedType {
  std::string type;
  ResourceKey key;    // the type
  uint16_t firstId = 0;  // the first one's id, when it has one
  std::vector<std::string> firstNames;
  size_t count = 0;
};
struct UnexpectedResources {
  std::vector<UnexpectedType> types;  // in the order first met
  std::map<std::string, size_t> indexOf;
};
void AddUnexpected(UnexpectedResources &unexpected, const ResourceKey &type, const ResourceKey &name);
// "unexpected resource RCDATA 25003, 25004, 25005 and 9 more" and the
// reason, if any; past a few types, one line for the rest.
void ReportUnexpected(const UnexpectedResources &unexpected, const std::string &reason, Rule rule,
                      FindingList &violations);

#endif  // TOOLS_SKINKIT_CHECK_H
