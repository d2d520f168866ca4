// The station fetching images by itself: once a second (the station's tick)
// it looks whether this is an opportunity (autofetch_decision.h) and, if so,
// fetches one image into the image folder, writes its PNG beside it, records
// it in the catalogue and gives the line back to telemetry. The window and
// the unattended nobreld run it alike; what each does while the fetch runs
// (its event loop, its status) is the hook's.
//
// Threads: the user-interface thread only.
#pragma once

#include "autofetch_decision.h"
#include "autofetch_settings.h"
#include "image_catalogue.h"
#include "image_fetch.h"

#include "messages.h"

#include <QString>

#include <functional>
#include <string>

class CProfileStore;
class CStationCore;

class CImageAutoFetch : private CImageFetchObserver {
public:
    // Reads [Image]; with AutoFetch on, makes the folder ready and opens the
    // catalogue (at its default path) unless it is open. What stands in the
    // way turns fetching off (Problem). The catalogue outlives this.
    CImageAutoFetch(CProfileStore& store, CImageCatalogue& catalogue);

    // AutoFetch is on and nothing stands in the way.
    bool On() const { return m_bOn; }
    // Why fetching is off although AutoFetch=1: one sentence; else empty.
    const QString& Problem() const { return m_strProblem; }

    // Called once per block cycle while a fetch runs: the station's event loop,
    // so that its tick, watchdog, status and signals go on.
    void SetOnCycle(std::function<void()> onCycle) { m_onCycle = std::move(onCycle); }
    // Told of each fetch as it begins and ends, in one line ("fetched image 2 into ...").
    void SetOnNews(std::function<void(const std::string&)> onNews) { m_onNews = std::move(onNews); }
    // Called with true just before a fetch begins and with false once it is over.
    void SetOnRunning(std::function<void(bool)> onRunning) { m_onRunning = std::move(onRunning); }
    // Told of the blocks the PHT has gone past, those lost and the seconds left, once a cycle.
    void SetOnProgress(std::function<void(int, int, int)> onProgress) { m_onProgress = std::move(onProgress); }
    // Asked once a cycle whether the user stopped the fetch; then nothing more is fetched this pass.
    void SetCancelCheck(std::function<bool()> cancelled) { m_cancelled = std::move(cancelled); }
    // Told of every cycle of a fetch (a live view); may be null.
    void SetListener(nobrel::image::TransferListener* pListener) { m_pListener = pListener; }

    // Once a second. At an opportunity, fetches one image and returns when it
    // is over, the reader (posting to hReaderTarget) running again.
    void Tick(CStationCore& core, HWND hReaderTarget, bool bUserDialogOpen);
    bool Running() const { return m_bRunning; }
    // "fetching image 2: block 540 of 1452" while a fetch runs; else empty.
    std::string StatusText() const;

    // Downloads that stored blocks, and blocks the PHT went past with none stored, since the start.
    unsigned long long Fetched() const { return m_nFetched; }
    unsigned long long BlocksLost() const { return m_nBlocksLost; }

private:
    // CImageFetchObserver: the fetch under way. What it reports comes in its outcome too.
    void Progress(int nPassed, int nLost, int nSecondsLeft) override;
    void LetTheRestRun() override;
    bool CancelRequested() override;
    nobrel::image::TransferListener* Listener() override { return m_pListener; }

    void Adopt();
    nobrel::image::CFetchScene Scene(const CStationCore& core, bool bUserDialogOpen, std::time_t now) const;
    QString NewFile(int nImage, std::time_t now) const;
    void Fetch(CStationCore& core, HWND hReaderTarget, int nImage, std::time_t now);
    void Finish(int nImage, const QString& strFile, const ImageTransferOutcome& outcome);
    std::optional<CCatalogueEntry> Entry(int nImage, const QString& strFile) const;
    void WritePng(const QString& strFile) const;
    void Tell(const std::string& strNews) const;

    CAutoFetchSettings m_settings;
    CImageCatalogue& m_catalogue;
    bool m_bOn = false;
    QString m_strProblem;
    nobrel::image::CAutoFetchPlanner m_planner;
    nobrel::image::CHeardRun m_heard;
    std::function<void()> m_onCycle;
    std::function<void(const std::string&)> m_onNews;
    std::function<void(bool)> m_onRunning;
    std::function<void(int, int, int)> m_onProgress;
    std::function<bool()> m_cancelled;
    bool m_bCancelled = false; // by the user, in the fetch under way
    nobrel::image::TransferListener* m_pListener = nullptr;
    bool m_bRunning = false;
    int m_nImage = 0;
    int m_nBlock = 0; // blocks the PHT has gone past in the fetch under way
    unsigned long long m_nFetched = 0;
    unsigned long long m_nBlocksLost = 0;
};

// Folder/TAVRIK-1_img<N>_<UTC yyyyMMddTHHmmssZ>.RAW
QString AutoFetchFileName(const QString& strFolder, int nImage, std::time_t utc);
