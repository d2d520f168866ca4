// A station core on a pseudo-terminal with phtsim at the far end, its
// hand-offs taken by a stand-in for the main window.
#pragma once

#include "event_pump.h"
#include "handoff_consumer.h"
#include "message_boxes.h"
#include "settings_file.h"
#include "station_threads.h"
#include "test_station.h"

#include "phtsim/terminal.h"

#include <memory>

#include <gtest/gtest.h>

namespace nobrel::test {

class StationTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Builds the document on settings naming the simulator's port, or the
    // given port with more settings after the usual ones.
    void OpenStation();
    void OpenStation(const std::string& strPort, const std::string& strMoreSettings);
    void CloseStation();
    // Hand-offs seen so far, after pumping until there are at least n.
    bool WaitForHandoffs(std::size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(5));

    MessageBoxes m_boxes;
    std::unique_ptr<phtsim::Terminal> m_pht;
    TestStation* m_pDoc = nullptr;
    std::unique_ptr<HandoffConsumer> m_consumer;
};

} // namespace nobrel::test
