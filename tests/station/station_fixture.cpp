/*
 * Gives each test a clean settings file and a simulated terminal, and builds the document and its
 * consumer when the test asks for them. The document is made first because the consumer refers to
 * it. TearDown closes whatever is still open, so a test may close early or not at all.
 */
#include "station_fixture.h"

#include "app.h"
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
    m_pDoc = new CNobrelDoc;
    m_consumer = std::make_unique<HandoffConsumer>(*m_pDoc);
    AfxGetApp()->m_pMainWnd = m_consumer.get();
}

void StationTest::CloseStation()
{
    if (m_pDoc) {
        m_pDoc->OnCloseDocument(); // deletes the document
        m_pDoc = nullptr;
    }
    // The application's pointer is cleared before the window it names is destroyed.
    AfxGetApp()->m_pMainWnd = nullptr;
    m_consumer.reset();
}

bool StationTest::WaitForHandoffs(std::size_t n, std::chrono::milliseconds timeout)
{
    return PumpUntil([&] { return m_consumer->m_handoffs.size() >= n; }, timeout);
}

} // namespace nobrel::test
