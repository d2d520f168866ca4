// Stands in for the main window: takes the reader's hand-offs as the view
// would, records them, and acknowledges at once or only when told to.
#pragma once

#include "nobrel_doc.h"
#include "wnd.h"

#include <vector>

namespace nobrel::test {

struct Handoff {
    UINT message; // WM_DOWNLINK_RAW or WM_DOWNLINK_TELEMETRY
    std::vector<BYTE> bytes;
    bool operator==(const Handoff&) const = default;
};

class HandoffConsumer : public CWnd {
public:
    explicit HandoffConsumer(CNobrelDoc& doc);
    ~HandoffConsumer() override;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Acknowledges the hand-off taken last (when acknowledging by hand).
    void Acknowledge();
    bool m_bAutoAcknowledge = true;
    std::vector<Handoff> m_handoffs;

private:
    CNobrelDoc& m_doc;
};

} // namespace nobrel::test
