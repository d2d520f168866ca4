// The station document: the window's side of the station core. It builds
// the core (the serial settings loaded and the port opened, with their
// boxes, before the frame exists), asks for the telemetry log at each new
// document, holds no data of its own, and closes the core when the window
// closes. The Part-named operations forward to the core.
#pragma once

#include "docview.h"
#include "image_catalogue.h"
#include "station_core.h"

#include <memory>

namespace nobrel::image {
class TransferListener;
}
class CLineFrameSink;
struct ImageTransferOutcome;

class CNobrelDoc : public CDocument {
    DECLARE_DYNCREATE(CNobrelDoc)

public:
    CNobrelDoc();
    ~CNobrelDoc() override;

    void Serialize(CArchive& ar) override;
    BOOL OnNewDocument() override;
    BOOL OnSaveDocument(LPCSTR lpszPathName) override;
    void OnCloseDocument() override;

    CStationCore& Core() { return *m_pCore; }
    const CStationCore& Core() const { return *m_pCore; }

    // The reader posts to the main window.
    void StartReader();
    void StopReader() { m_pCore->StopReader(); }
    void LoadCommSettings() { m_pCore->LoadCommSettings(); }
    void SaveCommSettings() { m_pCore->SaveCommSettings(); }
    BOOL OpenCommPort() { return m_pCore->OpenCommPort(); }
    void SetPortTimeouts() { m_pCore->SetPortTimeouts(); }
    void KeepLineUp();
    BOOL RetrieveImage(int nImage, ImageTransferOutcome* pOutcome = nullptr);
    // The same into strFile, with no file dialog (filling an earlier download's holes).
    BOOL RetrieveImageInto(int nImage, const CString& strFile, ImageTransferOutcome* pOutcome = nullptr);

    // The images fetched, opened when the document is made; every download
    // that stored a block is recorded when it ends. When its file cannot be
    // used it stays closed and CatalogueProblem() says why.
    CImageCatalogue& Catalogue() { return m_catalogue; }
    const QString& CatalogueProblem() const { return m_strCatalogueProblem; }

    // Told of every block cycle of an image transfer (the image viewer); may be null.
    nobrel::image::TransferListener* m_pImageListener = nullptr;
    // 1 while RetrieveImage runs: the window that shows the document must not
    // close (and free it) under the transfer.
    BOOL m_bImageTransfer = 0;

    // A log file given on the command line: the next new document takes it
    // without asking (once).
    static CString s_strNextLogFile;
    // Takes every frame the reader hears, for sharing; set by the
    // application before the first document and kept for the whole run.
    static CLineFrameSink* s_pLineFrameSink;

    DECLARE_MESSAGE_MAP()

private:
    // Shown in a box "Image Catalogue" the first time only.
    void CatalogueTrouble(const QString& strProblem);

    std::unique_ptr<CStationCore> m_pCore;
    CImageCatalogue m_catalogue;
    QString m_strCatalogueProblem;
    bool m_bCatalogueTold = false;
};

// The main window's handle, where the reader posts; null before there is one.
HWND StationWindow();
