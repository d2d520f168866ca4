// Image > View Image: the image viewer window of the station, told of every
// transfer so that it shows the image as it arrives, with its settings in the
// profile store and its dialogs and boxes through the framework's.
#pragma once

#include "live_transfer.h"

#include "text.h"

#include <memory>
#include <sys/types.h>

namespace nobrel::image {
class ImageViewer;
struct ViewerHooks;
} // namespace nobrel::image

// The viewer's entries in the section "Window".
extern const char* const kViewerPlace;

// The framework's file dialogs, message boxes and profile section "Image".
nobrel::image::ViewerHooks StationViewerHooks();
// "the telemetry log" or "the line capture" when the file is the one the
// station writes, else empty: an export never writes over them.
QString StationKeptFile(dev_t device, ino_t inode);

class CImageViewerHost : public nobrel::image::TransferListener {
public:
    CImageViewerHost();
    ~CImageViewerHost() override;
    CImageViewerHost(const CImageViewerHost&) = delete;
    CImageViewerHost& operator=(const CImageViewerHost&) = delete;

    // The image retrieved last in this run, else the one chosen in a file dialog.
    void OnImageView();
    // That file in the viewer, opened if need be and brought to the front.
    void Show(const QString& path);
    // The viewer's place, while it is open.
    void SavePlace() const;
    nobrel::image::ImageViewer* Viewer() const { return m_pViewer.get(); }
    const CString& LastImage() const { return m_strLastImage; }

    void TransferStarted(const QString& path, const nobrel::image::DownloadInfo& info) override;
    void TransferCycle(const nobrel::image::CycleEntry& entry, QByteArrayView data, int nBlocksToCome) override;
    void TransferEnded() override;

private:
    std::unique_ptr<nobrel::image::ImageViewer> m_pViewer;
    CString m_strLastImage;
    bool m_bLive = false; // the viewer follows the transfer that runs
};
