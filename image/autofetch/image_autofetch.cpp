/*
 * Runs the unattended image fetching. Each Tick builds a scene from the station core, asks the
 * planner for an image and, if it names one, downloads it before returning. During the transfer
 * this object serves as its listener, for progress, cancelling and letting the rest of the station
 * run. Finish then records the file in the catalogue, tells the news and writes a PNG. m_bOn is
 * set only after the folder and the catalogue are ready, and is cleared when the catalogue fails
 * to record a file.
 */
#include "image_autofetch.h"

#include "raw_png.h"
#include "station_core.h"

#include "clock.h"
#include "profile.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

using nobrel::image::ImageHeld;

CImageAutoFetch::CImageAutoFetch(CProfileStore& store, CImageCatalogue& catalogue)
    : m_settings(CAutoFetchSettings::Load(store)), m_catalogue(catalogue)
{
    if (!m_settings.m_bAutoFetch)
        return;
    m_strProblem = PrepareImageFolder(m_settings.m_strFolder);
    const bool bOpenedHere = m_strProblem.isEmpty() && !m_catalogue.IsOpen();
    // Open may fail without giving a reason. The general sentence then keeps m_strProblem from
    // staying empty, since an empty one is taken as success below.
    if (bOpenedHere && !m_catalogue.Open(CImageCatalogue::DefaultPath(), &m_strProblem) && m_strProblem.isEmpty())
        m_strProblem = QStringLiteral("The image catalogue cannot be opened.");
    if (!m_strProblem.isEmpty())
        return;
    // A fetch cut short by a kill: its entry is brought in line with the file and
    // map (by whoever opened the catalogue), or, for a new file, made.
    if (bOpenedHere)
        m_catalogue.Reconcile();
    // Comes after Reconcile, because it compares the folder with the entries as they then stand.
    Adopt();
    m_bOn = true;
}

// A new file gets its entry when its download ends: one a kill cut short has none.
void CImageAutoFetch::Adopt()
{
    const QStringList names = QDir(m_settings.m_strFolder).entryList({"TAVRIK-1_img*.RAW"}, QDir::Files);
    const std::vector<CCatalogueEntry> entries = m_catalogue.Entries();
    for (const QString& name : names) {
        const QString strFile = QDir(m_settings.m_strFolder).absoluteFilePath(name);
        // Paths are compared as text, so this must spell a file as AutoFetchFileName does: folder,
        // slash, name.
        if (std::any_of(entries.begin(), entries.end(), [&](const CCatalogueEntry& e) { return e.strFile == strFile; }))
            continue;
        const nobrel::image::ImageSource source = nobrel::image::LoadImageSource(strFile);
        if (!source.bMapped || !source.info.image)
            continue;
        // Without a valid time in the file's own information, its last change is the nearest thing
        // to the time of the download.
        const QDateTime utc = source.info.utc.isValid() ? source.info.utc : QFileInfo(strFile).lastModified();
        QString strWhy;
        if (m_catalogue.Record(*source.info.image, strFile, utc.toUTC(), &strWhy))
            Tell("catalogued " + strFile.toStdString() + ", left by a fetch that was cut short");
    }
}

void CImageAutoFetch::Tick(CStationCore& core, HWND hReaderTarget, bool bUserDialogOpen)
{
    // A running fetch lets the rest of the station run through LetTheRestRun, so a Tick may arrive
    // in the middle of it. Without this test a second fetch could start inside the first.
    if (!m_bOn || m_bRunning)
        return;
    const std::time_t now = CTime::GetCurrentTime().GetTime();
    // Must come before Scene, which reads the length of the run and the start of the pass from
    // m_heard.
    m_heard.Tick(core.Link().Counts().timeLastFrame, now);
    if (const std::optional<int> nImage = m_planner.Decide(Scene(core, bUserDialogOpen, now)))
        Fetch(core, hReaderTarget, *nImage, now);
}

nobrel::image::CFetchScene CImageAutoFetch::Scene(const CStationCore& core, bool bUserDialogOpen, std::time_t now) const
{
    nobrel::image::CFetchScene s;
    s.bAutoFetch = m_bOn;
    s.bLineOpen = core.Link().State() == LINK_OPEN && core.ReaderRuns() == 1;
    s.nImagesOnBoard = core.Telemetry().nImagesAvailable;
    // Whole is asked first, so an image held whole is not fetched again for holes in another file.
    // The function uses this object and the catalogue, so the scene must not outlive them.
    s.held = [this](int n) {
        if (m_catalogue.HoldsWhole(n))
            return ImageHeld::Whole;
        return m_catalogue.Holed(n) ? ImageHeld::Holed : ImageHeld::Missing;
    };
    const CPassWatch& passes = core.Passes();
    s.bKnowsSky = passes.KnowsSky();
    // Outside a pass the LOS stays unset, and HasTime then says no.
    if (s.bKnowsSky && passes.InPass() && passes.Pass())
        s.dLosUnix = passes.Pass()->losUnix;
    s.dHeardSeconds = m_heard.Seconds(now);
    s.dNowUnix = static_cast<double>(now);
    s.bFetchRunning = m_bRunning;
    s.bUserDialogOpen = bUserDialogOpen;
    // With the sky known the key is the AOS of the pass under way and 0 between passes. Each
    // change of it clears the planner's tries, so the key must stay the same throughout a pass.
    if (s.bKnowsSky)
        s.dPassKey = s.dLosUnix ? passes.Pass()->aosUnix : 0;
    else
        s.dPassKey = static_cast<double>(m_heard.PassStart());
    return s;
}

QString AutoFetchFileName(const QString& strFolder, int nImage, std::time_t utc)
{
    // The stamp is in UTC to the second, which keeps a later fetch of the same image from taking
    // the same name. Adopt finds files by this pattern; change both together.
    const QString stamp = QDateTime::fromSecsSinceEpoch(utc, Qt::UTC).toString("yyyyMMdd'T'HHmmss'Z'");
    return QStringLiteral("%1/TAVRIK-1_img%2_%3.RAW").arg(strFolder).arg(nImage).arg(stamp);
}

// Holes are filled in the file that has them: the download merges into it.
QString CImageAutoFetch::NewFile(int nImage, std::time_t now) const
{
    if (const std::optional<CCatalogueEntry> holed = m_catalogue.Holed(nImage))
        return holed->strFile;
    return AutoFetchFileName(m_settings.m_strFolder, nImage, now);
}

void CImageAutoFetch::Fetch(CStationCore& core, HWND hReaderTarget, int nImage, std::time_t now)
{
    const QString strFile = NewFile(nImage, now);
    // Set before the listener is called, so that StatusText already speaks of this image, at block
    // 0.
    m_bRunning = true;
    m_nImage = nImage;
    m_nBlock = 0;
    m_bCancelled = false;
    if (m_onRunning)
        m_onRunning(true);
    Tell("fetching image " + std::to_string(nImage) + " into " + strFile.toStdString());
    ImageTransferOutcome outcome;
    FetchImageUnattended(core, hReaderTarget, nImage, CString(strFile.toUtf8().constData()), *this, &outcome);
    m_bRunning = false;
    // The clock is read anew, since now is the time at which the fetch began. The silence during
    // the transfer is thereby not taken for the end of the pass.
    m_heard.FetchEnded(CTime::GetCurrentTime().GetTime());
    Finish(nImage, strFile, outcome);
    if (m_onRunning)
        m_onRunning(false);
}

void CImageAutoFetch::Finish(int nImage, const QString& strFile, const ImageTransferOutcome& outcome)
{
    const std::string strImage = "image " + std::to_string(nImage);
    // Nothing came of the transfer, so no file is recorded and no PNG written. Only a refusal
    // reaches the planner; the try was already counted by Decide.
    if (outcome.nEnd == IMAGE_END_NONE) {
        if (outcome.bRefused)
            m_planner.Refused(nImage);
        Tell(strImage + " was not fetched. " + outcome.strWhy.str());
        return;
    }
    if (m_bCancelled)
        m_planner.Hold();
    // Counts transfers that stored at least one block, so filling the holes of an image later
    // counts again.
    if (outcome.nStored > 0)
        ++m_nFetched;
    m_nBlocksLost += static_cast<unsigned long long>(outcome.nLost);
    QString strWhy;
    const QDateTime utc = QDateTime::fromSecsSinceEpoch(CTime::GetCurrentTime().GetTime(), Qt::UTC);
    if (!m_catalogue.Record(nImage, strFile, utc, &strWhy)) {
        // The catalogue cannot keep what comes: fetching stops, the station goes on.
        m_bOn = false;
        m_strProblem = strWhy;
        Tell(strWhy.toStdString() + " Images are no longer fetched.");
        return;
    }
    const std::optional<CCatalogueEntry> entry = Entry(nImage, strFile);
    // The entry's count is preferred, because after a merge the file may hold more than this
    // transfer brought. The outcome's count serves only when no entry is found.
    const int nStored = entry ? entry->nStored : outcome.nStored;
    std::string strNews = "fetched " + strImage + " into " + strFile.toStdString() + ": " + std::to_string(nStored) +
                          " of " + std::to_string(nobrel::image::kImageBlocks) + " blocks";
    if (outcome.nEnd != IMAGE_END_WHOLE)
        strNews += ". " + outcome.strWhy.str();
    if (m_bCancelled)
        strNews += " No other image is fetched in this pass.";
    Tell(strNews);
    WritePng(strFile);
}

// The PNG beside the file, of the blocks it holds now (a merge's too).
void CImageAutoFetch::WritePng(const QString& strFile) const
{
    QString strWhy;
    const nobrel::image::ImageSource source = nobrel::image::LoadImageSource(strFile);
    // The ending is added, not replaced, giving a name in ".RAW.png" that Adopt's pattern does not
    // match. A failure is only told: the image and its entry stay.
    if (!nobrel::image::WriteRawPng(source, nobrel::image::RawGeometry{}, strFile + ".png", &strWhy))
        Tell("the PNG of " + strFile.toStdString() + " was not written: " + strWhy.toStdString());
}

std::optional<CCatalogueEntry> CImageAutoFetch::Entry(int nImage, const QString& strFile) const
{
    for (const CCatalogueEntry& e : m_catalogue.Entries())
        if (e.nImage == nImage && e.strFile == strFile)
            return e;
    return std::nullopt;
}

std::string CImageAutoFetch::StatusText() const
{
    if (!m_bRunning)
        return {};
    return "fetching image " + std::to_string(m_nImage) + ": block " + std::to_string(m_nBlock) + " of " +
           std::to_string(nobrel::image::kImageBlocks);
}

void CImageAutoFetch::Progress(int nPassed, int nLost, int nSecondsLeft)
{
    // Kept even without a listener, because StatusText reads it.
    m_nBlock = nPassed;
    if (m_onProgress)
        m_onProgress(nPassed, nLost, nSecondsLeft);
}

bool CImageAutoFetch::CancelRequested()
{
    // Once the answer is yes it stays yes for this fetch and is not asked for again; Finish relies
    // on it to hold the planner.
    if (!m_bCancelled && m_cancelled)
        m_bCancelled = m_cancelled();
    return m_bCancelled;
}

void CImageAutoFetch::LetTheRestRun()
{
    if (m_onCycle)
        m_onCycle();
}

void CImageAutoFetch::Tell(const std::string& strNews) const
{
    if (m_onNews)
        m_onNews(strNews);
}
