/*
 * Runs a station against the simulated terminal for one test. Opening writes the settings, builds
 * the station, and then gives it the window of a consumer made on its core.
 */
#include "station_fixture.h"

#include "clock.h"

namespace nobrel::test {

void StationTest::SetUp()
{
    RemoveSettings();
    m_pht = std::make_unique<phtsim::Terminal>();
}

void StationTest::TearDown()
{
    CloseStation();
    nobrel::platform::ResetClock();
}

void StationTest::OpenStation()
{
    OpenStation(m_pht->SlavePath(), "");
}

void StationTest::OpenStation(const std::string& strPort, const std::string& strMoreSettings)
{
    WriteCommSettings(strPort);
    if (!strMoreSettings.empty())
        WriteSettings(ReadSettings() + strMoreSettings);
    m_pDoc = new TestStation;
    m_consumer = std::make_unique<HandoffConsumer>(m_pDoc->Core());
    m_pDoc->SetWindow(m_consumer->Window());
}

void StationTest::CloseStation()
{
    if (m_pDoc) {
        m_pDoc->OnCloseDocument(); // deletes the station
        m_pDoc = nullptr;
    }
    // The consumer goes last, so its window stays registered while the station closes. Its
    // destructor doesn't use the core.
    m_consumer.reset();
}

bool StationTest::WaitForHandoffs(std::size_t n, std::chrono::milliseconds timeout)
{
    return PumpUntil([&] { return m_consumer->m_handoffs.size() >= n; }, timeout);
}

} // namespace nobrel::test
