/*
 * The viewer window: it opens image files, follows a running transfer, and offers raw geometry,
 * contrast stretch and PNG export. Redecode is the hub, turning the current source into m_picture,
 * passing it to the canvas and refreshing commands and status. Opening a file or changing a
 * setting calls it at once. Transfer events only set m_bStale, and the decode waits for the next
 * paint or the next call of CurrentPicture. A transfer runs through TransferStarted, TransferCycle
 * for each cycle and TransferEnded, which loads the file anew.
 */
#include "image_viewer.h"

#include "canvas_scroller.h"
#include "picture_render.h"
#include "png_export.h"

#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QSpinBox>
#include <QStatusBar>
#include <QToolBar>

namespace nobrel::image {

namespace {

struct FormatChoice {
    const char* label;
    PixelFormat format;
    ByteOrder order;
};
// The position in this table is also the index in the format box, in both directions. The tooltips
// in BuildGeometryBar are set by the fixed indices 1 and 2, so reordering the rows means changing
// them too.
constexpr FormatChoice kFormats[] = {
    {"8-bit grey", PixelFormat::Grey8, ByteOrder::Little},
    {"16-bit grey LE", PixelFormat::Grey16, ByteOrder::Little}, // little-endian
    {"16-bit grey BE", PixelFormat::Grey16, ByteOrder::Big},
    {"24-bit RGB", PixelFormat::Rgb24, ByteOrder::Little},
};

int FormatIndex(const RawGeometry& g)
{
    // Byte order counts only for 16-bit grey: Grey8 with ByteOrder::Big still matches the first
    // row. A format not in the table falls back to row 0.
    for (int i = 0; i < int(std::size(kFormats)); ++i)
        if (kFormats[i].format == g.format && (g.format != PixelFormat::Grey16 || kFormats[i].order == g.order))
            return i;
    return 0;
}

// The object name is the key by which Action() finds the command later.
QAction* AddAction(QMenu* pMenu, const char* name, const QString& text, const QKeySequence& keys = {})
{
    QAction* pAction = pMenu->addAction(text);
    pAction->setObjectName(QString::fromLatin1(name));
    pAction->setShortcut(keys);
    return pAction;
}

} // namespace

// m_settings is loaded through the member m_hooks, as the parameter has been moved from by then.
// Members are initialised in order of declaration, so m_hooks has to be declared before
// m_settings.
ImageViewer::ImageViewer(ViewerHooks hooks, QWidget* parent)
    : QMainWindow(parent), m_hooks(std::move(hooks)),
      m_settings(m_hooks.pStore ? ImageSettings::Load(*m_hooks.pStore) : ImageSettings())
{
    setObjectName(QStringLiteral("ImageViewer"));
    setWindowTitle(QStringLiteral("Image Viewer"));
    m_pCanvas = new ImageCanvas(this);
    // Lets transfer data pile up without decoding: the picture is brought up to date only when the
    // canvas is really about to paint.
    m_pCanvas->SetBeforePaint([this] { RefreshIfStale(); });
    m_pCanvas->SetEmptyText(QStringLiteral("No image open. File > Open Image... chooses one."));
    setCentralWidget(new CanvasScroller(m_pCanvas, this));
    connect(m_pCanvas, &ImageCanvas::PointerMoved, this, &ImageViewer::OnPointer);
    connect(m_pCanvas, &ImageCanvas::ZoomChanged, this, &ImageViewer::UpdateStatus);
    // The order matters: the menus connect to the canvas, and the geometry bar looks up actions
    // that BuildMenus creates. The labels below must exist before UpdateStatus fills them.
    BuildMenus();
    BuildGeometryBar();
    m_pNote = new QLabel(this);
    m_pBlocks = new QLabel(this);
    m_pPixel = new QLabel(this);
    m_pZoom = new QLabel(this);
    statusBar()->addWidget(m_pNote, 1);
    for (QLabel* pLabel : {m_pBlocks, m_pPixel, m_pZoom})
        statusBar()->addPermanentWidget(pLabel);
    resize(900, 720);
    UpdateCommands();
    UpdateStatus();
}

ImageViewer::~ImageViewer() = default;

void ImageViewer::BuildMenus()
{
    QMenu* pFile = menuBar()->addMenu(QStringLiteral("&File"));
    connect(AddAction(pFile, "open", QStringLiteral("&Open Image..."), QKeySequence::Open), &QAction::triggered, this,
            &ImageViewer::OnOpen);
    connect(AddAction(pFile, "export", QStringLiteral("&Export as PNG..."), QKeySequence(Qt::CTRL | Qt::Key_E)),
            &QAction::triggered, this, &ImageViewer::OnExport);
    pFile->addSeparator();
    m_pRecentMenu = pFile->addMenu(QStringLiteral("&Recent Images"));
    m_pRecentMenu->setObjectName(QStringLiteral("recent"));
    pFile->addSeparator();
    connect(AddAction(pFile, "close", QStringLiteral("&Close"), QKeySequence::Close), &QAction::triggered, this,
            &QWidget::close);
    RebuildRecentMenu();

    QMenu* pView = menuBar()->addMenu(QStringLiteral("&View"));
    connect(AddAction(pView, "fit", QStringLiteral("&Fit to Window"), QKeySequence(Qt::Key_F)), &QAction::triggered,
            m_pCanvas, &ImageCanvas::FitToWindow);
    connect(AddAction(pView, "actualSize", QStringLiteral("&Actual Size (1:1)"), QKeySequence(Qt::Key_1)),
            &QAction::triggered, m_pCanvas, &ImageCanvas::ActualSize);
    QAction* pIn = AddAction(pView, "zoomIn", QStringLiteral("Zoom &In"));
    pIn->setShortcuts({QKeySequence(Qt::Key_Plus), QKeySequence(Qt::Key_Equal), QKeySequence::ZoomIn});
    connect(pIn, &QAction::triggered, this, [this] { m_pCanvas->ZoomBy(1.25); });
    QAction* pOut = AddAction(pView, "zoomOut", QStringLiteral("Zoom &Out"));
    pOut->setShortcuts({QKeySequence(Qt::Key_Minus), QKeySequence::ZoomOut});
    // The inverse of one step in, so in and out again returns to the same zoom unless a limit was
    // hit between.
    connect(pOut, &QAction::triggered, this, [this] { m_pCanvas->ZoomBy(1 / 1.25); });
    pView->addSeparator();
    QAction* pStretch = AddAction(pView, "stretch", QStringLiteral("Contrast &Stretch"), QKeySequence(Qt::Key_S));
    pStretch->setCheckable(true);
    // Connected to toggled, not triggered, so a change made by setChecked arrives as well;
    // SetStretch allows for that.
    connect(pStretch, &QAction::toggled, this, &ImageViewer::SetStretch);
}

void ImageViewer::BuildGeometryBar()
{
    QToolBar* pBar = addToolBar(QStringLiteral("Geometry"));
    pBar->setObjectName(QStringLiteral("GeometryBar"));
    pBar->setMovable(false);
    m_pWidth = new QSpinBox(pBar);
    m_pWidth->setObjectName(QStringLiteral("width"));
    m_pWidth->setRange(1, kMaxSide);
    m_pFormat = new QComboBox(pBar);
    m_pFormat->setObjectName(QStringLiteral("format"));
    for (const FormatChoice& f : kFormats)
        m_pFormat->addItem(QString::fromLatin1(f.label));
    m_pFormat->setItemData(1, QStringLiteral("16-bit grey, little-endian (low byte first)"), Qt::ToolTipRole);
    m_pFormat->setItemData(2, QStringLiteral("16-bit grey, big-endian (high byte first)"), Qt::ToolTipRole);
    m_pOffset = new QSpinBox(pBar);
    m_pOffset->setObjectName(QStringLiteral("offset"));
    m_pOffset->setRange(0, int(kMaxFileBytes));
    for (QSpinBox* pBox : {m_pWidth, m_pOffset})
        pBox->setKeyboardTracking(false); // a typed number counts once it is complete
    pBar->addWidget(new QLabel(QStringLiteral(" Width "), pBar));
    pBar->addWidget(m_pWidth);
    pBar->addWidget(new QLabel(QStringLiteral("  Pixels "), pBar));
    pBar->addWidget(m_pFormat);
    pBar->addWidget(new QLabel(QStringLiteral("  Offset "), pBar));
    pBar->addWidget(m_pOffset);
    pBar->addSeparator();
    // Short on the toolbar, so that it fits 800 pixels; the menu says them whole.
    Action(QStringLiteral("fit"))->setIconText(QStringLiteral("Fit"));
    Action(QStringLiteral("actualSize"))->setIconText(QStringLiteral("1:1"));
    pBar->addAction(Action(QStringLiteral("fit")));
    pBar->addAction(Action(QStringLiteral("actualSize")));
    pBar->addAction(Action(QStringLiteral("stretch")));
    // Fills the boxes from the settings before the signals are connected.
    ShowGeometry();
    connect(m_pWidth, &QSpinBox::valueChanged, this, &ImageViewer::OnGeometryEdited);
    connect(m_pOffset, &QSpinBox::valueChanged, this, &ImageViewer::OnGeometryEdited);
    connect(m_pFormat, &QComboBox::currentIndexChanged, this, &ImageViewer::OnGeometryEdited);
}

QAction* ImageViewer::Action(const QString& name) const
{
    // Searches all descendants and gives null for an unknown name. Callers use the result
    // unchecked, so their names must match those given in BuildMenus.
    return findChild<QAction*>(name);
}

void ImageViewer::ShowGeometry()
{
    // Without the blockers the first setValue would run OnGeometryEdited while the other boxes
    // still held old values, and that mixture would replace the settings.
    const QSignalBlocker b1(m_pWidth), b2(m_pFormat), b3(m_pOffset);
    m_pWidth->setValue(m_settings.geometry.width);
    m_pFormat->setCurrentIndex(FormatIndex(m_settings.geometry));
    m_pOffset->setValue(static_cast<int>(m_settings.geometry.offset));
}

void ImageViewer::OnGeometryEdited()
{
    RawGeometry g;
    g.width = m_pWidth->value();
    // currentIndex is -1 when nothing is selected; that is read as the first row.
    const FormatChoice& f = kFormats[std::max(0, m_pFormat->currentIndex())];
    g.format = f.format;
    g.order = f.order;
    g.offset = m_pOffset->value();
    SetRawGeometry(g);
}

// Used by the boxes and by callers alike. Because ShowGeometry blocks signals, a value outside a
// box's range is clamped only on display; the settings and the decode keep what was passed in.
void ImageViewer::SetRawGeometry(const RawGeometry& geometry)
{
    m_settings.geometry = geometry;
    if (m_hooks.pStore)
        m_settings.SaveGeometry(*m_hooks.pStore);
    ShowGeometry();
    Redecode();
}

void ImageViewer::SetStretch(bool bStretch)
{
    m_bStretch = bStretch;
    // setChecked emits toggled, which calls this method again. The nested call finds action and
    // argument equal, so it goes no deeper.
    if (QAction* pStretch = Action(QStringLiteral("stretch")); pStretch->isChecked() != bStretch)
        pStretch->setChecked(bStretch);
    Redecode();
}

bool ImageViewer::OpenFile(const QString& path)
{
    m_path = QFileInfo(path).absoluteFilePath();
    // Replaces the old source even when loading fails, so title, picture and notes move on to the
    // new path. Only the recent list depends on success.
    m_source = LoadImageSource(m_path);
    setWindowTitle(QStringLiteral("Image Viewer - %1").arg(QFileInfo(m_path).fileName()));
    const bool bRead = m_source.bLoaded;
    if (bRead) {
        m_settings.recent = WithRecent(m_settings.recent, m_path);
        if (m_hooks.pStore)
            m_settings.SaveRecent(*m_hooks.pStore);
        RebuildRecentMenu();
    }
    Redecode();
    // Turns fitting back on in case the last picture was zoomed or moved. It follows Redecode
    // because the fit is computed from the new image's size.
    m_pCanvas->FitToWindow();
    return bRead;
}

bool ImageViewer::ExportPng(const QString& path, QString* pError)
{
    // The qualified name is needed because this member hides the free function. CurrentPicture
    // decodes first if transfer data is pending, and the guard carries the path of the open image
    // and the hooks' kept value.
    return nobrel::image::ExportPng(CurrentPicture(), Source(), path, pError, ExportGuard{m_path, m_hooks.kept});
}

const Picture& ImageViewer::CurrentPicture()
{
    RefreshIfStale();
    return m_picture;
}

void ImageViewer::OnOpen()
{
    // Labels and patterns alternate, parted by bars, and two bars end the list; within a pattern,
    // semicolons part the alternatives.
    const QString path = m_hooks.chooseOpen(QStringLiteral("Open Image"),
                                            QStringLiteral("Raw Images (*.Raw)|*.Raw;*.raw;*.RAW|"
                                                           "Images (*.png;*.jpg;*.jpeg;*.bmp;*.pgm)|"
                                                           "*.png;*.jpg;*.jpeg;*.bmp;*.pgm|All Files (*.*)|*.*||"));
    if (!path.isEmpty())
        OpenFile(path);
}

void ImageViewer::OnExport()
{
    const QFileInfo info(m_path);
    // Same folder and name with the last suffix replaced: scan.01.raw becomes scan.01.png.
    const QString suggested = info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".png");
    const QString path = m_hooks.chooseSave(QStringLiteral("Export as PNG"), suggested);
    QString error;
    // An empty path means nothing was chosen, so it is not reported as an error.
    if (!path.isEmpty() && !ExportPng(path, &error))
        m_hooks.showError(QStringLiteral("Export as PNG"),
                          QStringLiteral("Unable to write the PNG file\n%1\n%2").arg(path, error));
}

void ImageViewer::RebuildRecentMenu()
{
    m_pRecentMenu->clear();
    for (int i = 0; i < m_settings.recent.size(); ++i) {
        const QString path = m_settings.recent[i];
        QAction* pAction = m_pRecentMenu->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(path));
        pAction->setObjectName(QStringLiteral("recent%1").arg(i + 1));
        connect(pAction, &QAction::triggered, this, [this, path] { OpenFile(path); });
    }
    // Same condition as in UpdateCommands; repeated here because the list may just have gained its
    // first entry.
    m_pRecentMenu->setEnabled(!m_settings.recent.isEmpty() && !m_live.Active());
}

void ImageViewer::TransferStarted(const QString& path, const DownloadInfo& info)
{
    // Comes first: the path is read back from m_live, and UpdateCommands and UpdateStatus ask
    // whether it is active.
    m_live.Begin(QFileInfo(path).absoluteFilePath(), info);
    m_path = m_live.Path();
    setWindowTitle(QStringLiteral("Image Viewer - %1").arg(QFileInfo(m_path).fileName()));
    // Nothing is decoded here. FitToWindow requests a paint, and the canvas's hook then decodes.
    m_bStale = true;
    m_pCanvas->FitToWindow();
    UpdateCommands();
    UpdateStatus();
}

void ImageViewer::TransferCycle(const CycleEntry& entry, QByteArrayView data, int nBlocksToCome)
{
    m_live.Cycle(entry, data, nBlocksToCome);
    m_bStale = true; // a failed cycle moves the blocks still to come
    // Only a stored block asks for a paint. Qt merges requests made before the next paint, so
    // several blocks can share one decode; after other outcomes the flag waits for whatever paint
    // comes next.
    if (entry.outcome == CycleOutcome::Stored)
        m_pCanvas->update(); // painted when the transfer lets waiting messages through
    UpdateStatus();
}

void ImageViewer::TransferEnded()
{
    // Must precede the rest: while m_live is active, the commands stay disabled and Redecode
    // treats the source as a running transfer.
    m_live.End();
    UpdateCommands();
    OpenFile(m_path); // what the file and its map hold now
}

void ImageViewer::RefreshIfStale()
{
    if (m_bStale)
        Redecode();
}

void ImageViewer::Redecode()
{
    // Covers direct calls too: a decode made for a new stretch or geometry also takes in pending
    // transfer data, so the next paint need not repeat it.
    m_bStale = false;
    // A copy, because the kind may be overridden below for this decode only.
    ImageSource source = Source();
    // During a transfer the kind is judged anew at each decode from the first 64 bytes at most, as
    // the data may still be growing.
    if (m_live.Active())
        source.kind = SniffKind(source.bytes.left(64));
    m_picture = DecodePicture(source, m_settings.geometry);
    m_pCanvas->SetImage(DisplayImage(m_picture, m_bStretch), m_picture.gaps);
    // The source's own note goes before the decoder's when both could explain the empty canvas.
    if (m_picture.image.isNull())
        m_pCanvas->SetEmptyText(source.note.isEmpty() ? m_picture.note : source.note);
    const bool bRaw = source.kind == FileKind::Raw;
    for (QWidget* pBox :
         {static_cast<QWidget*>(m_pWidth), static_cast<QWidget*>(m_pFormat), static_cast<QWidget*>(m_pOffset)})
        pBox->setEnabled(bRaw);
    UpdateCommands();
    UpdateStatus();
}

void ImageViewer::OnPointer(QPoint pixel)
{
    // Remembered so that UpdateStatus can read the value again when the picture changes under a
    // pointer that is not moving.
    m_pointer = pixel;
    m_pPixel->setText(PixelText(m_picture, pixel));
}

void ImageViewer::UpdateCommands()
{
    // A dialog opened now would hold the transfer up until it closed.
    const bool bIdle = !m_live.Active();
    // Called whenever a transfer starts or ends and after each decode, since the state depends on
    // both.
    Action(QStringLiteral("open"))->setEnabled(bIdle);
    Action(QStringLiteral("export"))->setEnabled(bIdle && !m_picture.image.isNull());
    m_pRecentMenu->setEnabled(bIdle && !m_settings.recent.isEmpty());
}

void ImageViewer::UpdateStatus()
{
    const ImageSource& source = Source();
    QStringList notes;
    if (m_live.Active())
        notes << m_live.StatusText();
    // While a transfer runs, its status text stands in for the picture's note; the source's note
    // is shown either way.
    for (const QString& note : {source.note, m_live.Active() ? QString() : m_picture.note})
        if (!note.isEmpty())
            notes << note;
    m_pNote->setText(notes.join(QLatin1Char(' ')));
    // The block summary has priority; kind and size, such as "800 x 600" after the kind's name,
    // fill in only when it is empty and a picture exists.
    QString blocks = source.BlocksText();
    if (blocks.isEmpty() && !m_picture.image.isNull())
        blocks = QStringLiteral("%1 %2 x %3")
                     .arg(KindName(source.kind))
                     .arg(m_picture.image.width())
                     .arg(m_picture.image.height());
    m_pBlocks->setText(blocks);
    m_pPixel->setText(PixelText(m_picture, m_pointer));
    // Rounded to whole percent, so the smallest zoom of 1/64, or 1.5625 %, reads as 2%.
    const int nPercent = qRound(m_pCanvas->Zoom() * 100);
    m_pZoom->setText(m_picture.image.isNull() ? QString()
                     : m_pCanvas->IsFitting() ? QStringLiteral("Fit %1%").arg(nPercent)
                                              : QStringLiteral("%1%").arg(nPercent));
}

QString ImageViewer::StatusText() const
{
    QStringList parts;
    // Built from the labels and not from the state behind them, so it is as current as their last
    // update. Empty labels are left out and leave no stray separator.
    for (const QLabel* pLabel : {m_pNote, m_pBlocks, m_pPixel, m_pZoom})
        if (!pLabel->text().isEmpty())
            parts << pLabel->text();
    return parts.join(QStringLiteral(" | "));
}

} // namespace nobrel::image
