// The result of the studio module's last call: one JSON object {"ok":
// true|false, ..., "findings": [...], "unshown": N} and numbered blobs of
// bytes, which the page copies out before the next call. The findings are
// skinkit's records, the first kFindingsShown of them, and how many more
// there were.
#ifndef TOOLS_STUDIO_STUDIO_RESULT_H
#define TOOLS_STUDIO_STUDIO_RESULT_H

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tools/skinkit/finding.h"
#include "tools/studio/json_writer.h"

// Starts a result, {"ok": ok, ...: the caller adds fields, then its
// findings, and Finish closes it. Returns 1 when ok, else 0.
JsonWriter Begin(bool ok);
void Findings(JsonWriter &json, const FindingList &list);
int Finish(JsonWriter &json, bool ok);
// A failed result of these findings alone.
int Fail(const FindingList &findings);
int Fail(Rule rule, const std::string &message);

// A blob of the result, by the number the JSON gives for it, so that the
// page never counts them.
size_t AddBlob(std::vector<uint8_t> bytes);
// key: [{name, id, left, top, right, bottom}], each named by `labels` or its id.
void Rects(JsonWriter &json, const std::vector<std::pair<uint16_t, RECT>> &rects,
           const std::map<uint16_t, std::string> &labels);

const std::string &ResultJson();
const std::vector<std::vector<uint8_t>> &ResultBlobs();
void ClearResult();

#endif  // TOOLS_STUDIO_STUDIO_RESULT_H
