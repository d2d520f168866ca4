/*
 * Builds a core on a keyed settings store; closing deletes the station, so create it with new.
 */
#include "test_station.h"

namespace nobrel::test {

CLineFrameSink* TestStation::s_pLineFrameSink = nullptr;

TestStation::TestStation()
{
    m_store.SetRegistryKey("TAVRIK-1");
    m_pCore = std::make_unique<CStationCore>(m_store, s_pLineFrameSink);
}

void TestStation::OnCloseDocument()
{
    m_pCore->Close();
    delete this;
}

} // namespace nobrel::test
