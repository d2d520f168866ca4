// Where the reader hands in the frames it heard, as they were on the line,
// for sharing. Called from the reader thread; both calls must return at once.
#pragma once

#include "win_types.h"

#include <chrono>

enum LineFrameKind { LINE_FRAME_TELEMETRY, LINE_FRAME_UPTIME };

class CLineFrameSink {
public:
    virtual ~CLineFrameSink() = default;
    // Cheap: asked before each frame, so that the reader takes no time stamp
    // and makes no copy while nothing is shared.
    virtual bool IsSharing() const = 0;
    // A telemetry frame's payload (its lead byte and length are implied), or
    // an uptime frame's 23 bytes, and when its last byte arrived.
    virtual void ShareFrame(LineFrameKind kind, const BYTE* pBytes, DWORD nBytes,
                            std::chrono::system_clock::time_point arrived) = 0;
    // A frame cut short on the line: not what the satellite sent, so not shared.
    virtual void FrameCutShort() {}
};
