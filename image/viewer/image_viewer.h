// The image viewer window: a raw download with every block in its place (or a
// file in a known format), its geometry, zoom, contrast stretch, the pixel
// under the pointer, PNG export, and the image as it arrives during a transfer.
#pragma once

#include "image_canvas.h"
#include "image_settings.h"
#include "live_transfer.h"
#include "picture.h"

#include <QMainWindow>

#include <functional>
#include <sys/types.h>

class CProfileStore;
class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QSpinBox;

namespace nobrel::image {

// What the viewer asks of its owner: file choices (an empty answer is a
// Cancel), a failure shown to the user, the settings store that keeps the
// section "Image" (none: nothing is kept), and the files that an export must
// never write over.
struct ViewerHooks {
    std::function<QString(const QString& title, const QString& filter)> chooseOpen;
    std::function<QString(const QString& title, const QString& suggested)> chooseSave;
    std::function<void(const QString& title, const QString& text)> showError;
    CProfileStore* pStore = nullptr;
    std::function<QString(dev_t device, ino_t inode)> kept;
};

class ImageViewer : public QMainWindow, public TransferListener {
    Q_OBJECT

public:
    explicit ImageViewer(ViewerHooks hooks, QWidget* parent = nullptr);
    ~ImageViewer() override;

    // Shows the file, or an empty picture with the reason in the status line.
    bool OpenFile(const QString& path);
    const QString& FilePath() const { return m_path; }
    bool ExportPng(const QString& path, QString* pError = nullptr);

    void SetRawGeometry(const RawGeometry& geometry); // shown at once and remembered
    const RawGeometry& Geometry() const { return m_settings.geometry; }
    void SetStretch(bool bStretch);
    bool Stretch() const { return m_bStretch; }
    QStringList RecentFiles() const { return m_settings.recent; }

    // The block cycles of a transfer, shown as they come.
    void TransferStarted(const QString& path, const DownloadInfo& info) override;
    void TransferCycle(const CycleEntry& entry, QByteArrayView data, int nBlocksToCome) override;
    void TransferEnded() override;
    bool Live() const { return m_live.Active(); }

    const Picture& CurrentPicture();
    const ImageSource& Source() const { return m_live.Active() ? m_live.Source() : m_source; }
    ImageCanvas* Canvas() const { return m_pCanvas; }
    // The status line: notes or the transfer, then the blocks, the pixel and the zoom.
    QString StatusText() const;
    QAction* Action(const QString& name) const;

private:
    void BuildMenus();
    void BuildGeometryBar();
    void ShowGeometry();
    void OnGeometryEdited();
    void OnOpen();
    void OnExport();
    void OnPointer(QPoint pixel);
    void RebuildRecentMenu();
    void Redecode();
    void RefreshIfStale();
    void UpdateStatus();
    void UpdateCommands();

    ViewerHooks m_hooks;
    ImageSettings m_settings;
    bool m_bStretch = false;
    QString m_path;
    ImageSource m_source;
    LiveTransfer m_live;
    Picture m_picture;
    bool m_bStale = false; // the picture lags behind the source
    QPoint m_pointer{-1, -1};

    ImageCanvas* m_pCanvas = nullptr;
    QMenu* m_pRecentMenu = nullptr;
    QSpinBox* m_pWidth = nullptr;
    QComboBox* m_pFormat = nullptr;
    QSpinBox* m_pOffset = nullptr;
    QLabel* m_pNote = nullptr;
    QLabel* m_pBlocks = nullptr;
    QLabel* m_pPixel = nullptr;
    QLabel* m_pZoom = nullptr;
};

} // namespace nobrel::image
