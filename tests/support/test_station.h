// A station core on the settings file, driven by the names the document
// gives its operations, its reader posting to a window the test chooses:
// what the station tests, the fuzzers and the benchmarks build in place of
// the window's document.
#pragma once

#include "core_inside.h"
#include "profile.h"
#include "station_core.h"

#include <memory>

namespace nobrel::image {
class TransferListener;
}
struct ImageTransferOutcome;

namespace nobrel::test {

class TestStation {
public:
    // Takes every frame the reader hears, as the application's sharing does; may be null.
    static CLineFrameSink* s_pLineFrameSink;

    TestStation();
    CStationCore& Core() { return *m_pCore; }
    // Where the reader posts from the next StartReader on.
    void SetWindow(HWND hWnd) { m_hWnd = hWnd; }

    void StartReader()
    {
        m_pCore->SetLineFrameSink(s_pLineFrameSink);
        m_pCore->StartReader(m_hWnd);
    }
    void StopReader() { m_pCore->StopReader(); }
    void KeepLineUp() { m_pCore->KeepLineUp(m_hWnd); }
    void LoadCommSettings() { m_pCore->LoadCommSettings(); }
    void SaveCommSettings() { m_pCore->SaveCommSettings(); }
    BOOL OpenCommPort() { return m_pCore->OpenCommPort(); }
    void SetPortTimeouts() { m_pCore->SetPortTimeouts(); }
    // The image transfer, told to the listener (test_station_image.cpp, in
    // the image tests only).
    BOOL RetrieveImage(int nImage, ImageTransferOutcome* pOutcome = nullptr);
    nobrel::image::TransferListener* m_pImageListener = nullptr;
    // Closes the core and deletes the station, as the document's close does.
    void OnCloseDocument();

private:
    CProfileStore m_store;
    std::unique_ptr<CStationCore> m_pCore;
    HWND m_hWnd = nullptr;
};

} // namespace nobrel::test
