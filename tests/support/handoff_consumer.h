// Stands in for the main window: takes the reader's hand-offs as the view
// would, records them, and acknowledges at once or only when told to.
#pragma once

#include "messages.h"
#include "station_core.h"

#include <vector>

namespace nobrel::test {

struct Handoff {
    UINT message; // WM_DOWNLINK_RAW or WM_DOWNLINK_TELEMETRY
    std::vector<BYTE> bytes;
    bool operator==(const Handoff&) const = default;
};

class HandoffConsumer : public nobrel::platform::MessageSink {
public:
    explicit HandoffConsumer(CStationCore& core);
    ~HandoffConsumer() override;
    HandoffConsumer(const HandoffConsumer&) = delete;
    HandoffConsumer& operator=(const HandoffConsumer&) = delete;

    LRESULT OnPostedMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Where the reader posts.
    HWND Window() const { return m_hWnd; }

    // Acknowledges the hand-off taken last (when acknowledging by hand).
    void Acknowledge();
    bool m_bAutoAcknowledge = true;
    std::vector<Handoff> m_handoffs;

private:
    CStationCore& m_core;
    HWND m_hWnd;
};

} // namespace nobrel::test
