// What a few tests must look at inside the station's document: the record,
// the log's path, the hand-off's flags as the consumer leaves them, and a
// hand-off staged by hand. Only this file knows where those live.
#pragma once

#include "nobrel_doc.h"

#include <string>
#include <vector>

namespace nobrel::test {

TelemetryRecord& Record(CNobrelDoc& doc);
std::string LogPath(const CNobrelDoc& doc);
bool FramePending(const CNobrelDoc& doc);
// Raised by a decoded (or undecodable) telemetry frame until the view's tick.
bool NewTelemetry(const CNobrelDoc& doc);
// Puts the bytes in the hand-off buffer and raises the pending flag, as the
// reader does before it posts; with no reader handing off meanwhile.
void StageHandoff(CNobrelDoc& doc, const std::vector<BYTE>& bytes);
void ClearFramePending(CNobrelDoc& doc);

} // namespace nobrel::test
