// Natively the checks and the preview run the skin code linked into
// skintool over the library's resources: nothing of the library runs.
#include "tools/skinkit/in_memory_runner.h"
#include "tools/skintool/library_runner.h"

const LibraryRunner &SkintoolLibraryRunner() { return kInMemoryRunner; }

const LibraryRunner &SkintoolDataRunner() { return kInMemoryRunner; }

bool ServesLibraryCode(int, char **, int &) { return false; }
