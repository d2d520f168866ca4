// The viewer window, offscreen: placement with hatched gaps, notes, geometry,
// zoom and pan, the pixel under the pointer, export, recent images, live.
#include "image_viewer.h"

#include "block_map_writer.h"
#include "profile.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QImageReader>
#include <QMenu>
#include <QScrollBar>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QWheelEvent>

#include <gtest/gtest.h>

using namespace nobrel::image;

namespace {

constexpr CycleOutcome S = CycleOutcome::Stored, B = CycleOutcome::BadCheck, H = CycleOutcome::Held;

// A grey value for every byte of the image, never zero.
char ValueAt(qint64 i)
{
    // The result runs from 1 to 250, so a zero byte can never pass for image data. The i / 704
    // term shifts the pattern from row to row. Values above 127 turn negative where char is
    // signed, so readers cast to uchar before comparing: ValueAt(14090) is 151 only after the
    // cast.
    return static_cast<char>(1 + (i * 7 + i / 704) % 250);
}

// Fixture that runs the viewer without dialogs: the hooks answer from m_answer and record what the
// viewer proposed or reported. Downloads are written to m_dir and settings go through m_store, so
// a second viewer made in the same test sees what the first one saved.
class Viewer : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The hooks capture this and point at m_store, so no viewer may outlive the fixture. The
        // tests hold theirs in local pointers, which are gone before the members are.
        m_hooks.chooseOpen = [this](const QString&, const QString&) { return m_answer; };
        m_hooks.chooseSave = [this](const QString&, const QString& suggested) {
            m_suggested = suggested;
            return m_answer;
        };
        m_hooks.showError = [this](const QString&, const QString& text) { m_errors << text; };
        // The real settings file, in the test's own settings folder.
        m_store.SetRegistryKey("TAVRIK-1");
        // Geometry and recent images saved by an earlier test would otherwise decide how the next
        // viewer starts; with the file removed each test begins from the defaults.
        QFile::remove(QString::fromStdString(m_store.GetFileName().str()));
        m_hooks.pStore = &m_store;
    }
    QString Stored(const char* pszEntry)
    {
        return QString::fromStdString(m_store.GetProfileString("Image", pszEntry, "").str());
    }
    std::unique_ptr<ImageViewer> Make()
    {
        // The window is larger than the 704 x 528 picture, which leaves room for the tests that
        // look up a screen point at actual size.
        auto pViewer = std::make_unique<ImageViewer>(m_hooks);
        pViewer->resize(1000, 800);
        return pViewer;
    }
    // A download that lost the given blocks, with its map; returns its path.
    QString WriteDownload(const QString& name, const std::vector<int>& lost, qint64 nCut = 0)
    {
        const QString path = m_dir.filePath(name);
        QByteArray file;
        // The tracker turns each outcome into a numbered entry for the map, so the outcomes must
        // be recorded in the order in which the blocks were sent.
        BlockTracker tracker;
        BlockMapWriter map;
        map.Start(MapPathFor(path), {1, {}, {}});
        for (int b = 0; b < kImageBlocks; ++b) {
            // A lost block gets two failed cycles in the map and a kept one a single stored cycle;
            // the second failure is what makes the pass go on to the next block.
            const bool bLost = std::find(lost.begin(), lost.end(), b) != lost.end();
            for (CycleOutcome o : bLost ? std::vector{B, B} : std::vector{S})
                map.Append(tracker.Record(o));
            // Lost blocks add no bytes at all, so everything after them moves forward in the file.
            // With block 5 lost, block 6 starts at byte 1280 instead of 1536, and only the map
            // tells where it belongs.
            for (int i = 0; !bLost && i < kBlockBytes; ++i)
                file.append(ValueAt(qint64{b} * kBlockBytes + i));
        }
        QFile out(path);
        out.open(QIODevice::WriteOnly);
        // nCut takes bytes off the end after the map is complete, which leaves a file shorter than
        // its map says. The file is closed and flushed on return, before a caller can open it.
        out.write(file.left(file.size() - nCut));
        return path;
    }
    static QColor ScreenColour(ImageViewer& viewer, QPoint pixel)
    {
        // Reads the canvas as painted, hatching included, where CurrentPicture() would give the
        // data behind it. The pixel has to lie inside the visible part of the canvas.
        return viewer.Canvas()->grab().toImage().pixelColor(ScreenPoint(viewer, pixel));
    }
    // The screen point in the middle of a picture pixel.
    static QPoint ScreenPoint(ImageViewer& viewer, QPoint pixel)
    {
        // Aiming at the middle of the pixel keeps a small rounding difference from landing on its
        // neighbour. Floor also rounds down left of or above the canvas, where a plain cast would
        // move the point towards zero.
        const QPointF p = viewer.Canvas()->WidgetPos(QPointF(pixel) + QPointF(0.5, 0.5));
        return {static_cast<int>(std::floor(p.x())), static_cast<int>(std::floor(p.y()))};
    }

    QTemporaryDir m_dir;
    ViewerHooks m_hooks;
    CProfileStore m_store;
    // m_answer is the path both file dialogs return, so a test sets it before it triggers open or
    // export.
    QString m_answer, m_suggested;
    QStringList m_errors;
};

// Holds for the default geometry only: 704 pixels a row, one byte each, no offset. Byte 1546 is at
// column 138 of row 2, as 2 * 704 + 138 = 1546.
QPoint PixelOf(qint64 nByte)
{
    return {static_cast<int>(nByte % 704), static_cast<int>(nByte / 704)};
}

} // namespace

// Checks the gaps twice, in the colours on the screen and in the picture's own record of them.
TEST_F(Viewer, PlacesEveryBlockAndHatchesTheLostOnes)
{
    auto pViewer = Make();
    ASSERT_TRUE(pViewer->OpenFile(WriteDownload(QStringLiteral("pass.raw"), {5, 900, 1451})));
    pViewer->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pViewer.get()));
    EXPECT_TRUE(pViewer->StatusText().contains(QStringLiteral("1449 of 1452 blocks; 3 missing")))
        << pViewer->StatusText().toStdString();
    // At one screen pixel to a picture pixel no scaling can blend neighbouring greys, so the
    // colours can be compared exactly.
    pViewer->Canvas()->ActualSize();
    // A block after the first gap holds its own bytes, not its neighbour's.
    const qint64 nAfter = 6 * kBlockBytes + 10;
    // nAfter is byte 1546, whose value is 75. Were the blocks simply laid end to end, block 7's
    // byte 1802 would appear here, with the value 117.
    const int nValue = uchar(ValueAt(nAfter));
    EXPECT_EQ(ScreenColour(*pViewer, PixelOf(nAfter)), QColor(nValue, nValue, nValue));
    for (int nLost : {5, 900, 1451}) {
        // The point lies 128 bytes into the block, away from both ends: for block 900 that is byte
        // 230528, pixel (320, 327).
        const QPoint pixel = PixelOf(qint64{nLost} * kBlockBytes + 128);
        const QColor colour = ScreenColour(*pViewer, pixel);
        EXPECT_TRUE(colour.red() != colour.green()) << nLost; // hatched, no grey
        EXPECT_TRUE(pViewer->CurrentPicture().InGap(pixel)) << nLost;
    }
}

// The map promises 1451 blocks, 371,456 bytes, but the file has been cut to 371,356. The viewer
// then shows the bytes without placing them and says so in the status text.
TEST_F(Viewer, AMapThatDoesNotFitIsIgnoredWithANote)
{
    auto pViewer = Make();
    pViewer->OpenFile(WriteDownload(QStringLiteral("cut.raw"), {5}, 100));
    EXPECT_TRUE(pViewer->StatusText().contains(QStringLiteral("Block map ignored")))
        << pViewer->StatusText().toStdString();
    EXPECT_FALSE(pViewer->Source().bMapped);
    EXPECT_EQ(pViewer->CurrentPicture().image.pixelColor(0, 0).red(), ValueAt(0)); // in order from the start

    // A failed open also clears the picture shown before, so an old image never stands beside the
    // message about another file.
    EXPECT_FALSE(pViewer->OpenFile(m_dir.filePath(QStringLiteral("none.raw"))));
    EXPECT_TRUE(pViewer->StatusText().contains(QStringLiteral("does not exist")));
    EXPECT_TRUE(pViewer->CurrentPicture().image.isNull());
}

TEST_F(Viewer, GeometryIsAppliedAtOnceAndRemembered)
{
    const QString path = WriteDownload(QStringLiteral("pass.raw"), {});
    {
        // The inner block destroys this viewer before the settings are read. No event loop turns
        // in this test, so the settings have to be written by then at the latest.
        auto pViewer = Make();
        pViewer->OpenFile(path);
        EXPECT_EQ(pViewer->CurrentPicture().image.size(), QSize(704, 528));
        // Half the width doubles the height, as the byte count stays the same: 371,712 / 352 =
        // 1056 rows.
        pViewer->findChild<QSpinBox*>(QStringLiteral("width"))->setValue(352);
        EXPECT_EQ(pViewer->CurrentPicture().image.size(), QSize(352, 1056));
        pViewer->findChild<QComboBox*>(QStringLiteral("format"))->setCurrentIndex(2); // 16-bit big-endian
        // With two bytes a pixel a row takes 704 bytes, and the offset leaves 371,711. That is one
        // byte short of 528 full rows, yet the last, incomplete row is still shown.
        pViewer->findChild<QSpinBox*>(QStringLiteral("offset"))->setValue(1);
        const Picture& picture = pViewer->CurrentPicture();
        ASSERT_EQ(picture.image.format(), QImage::Format_Grayscale16);
        EXPECT_EQ(picture.image.size(), QSize(352, 528));
        // The offset skips byte 0, so the first pixel is made of bytes 1 and 2, values 8 and 15: 8
        // * 256 + 15 = 2063 with the high byte first.
        const quint16 first = reinterpret_cast<const quint16*>(picture.image.constScanLine(0))[0];
        EXPECT_EQ(first, quint16(uchar(ValueAt(1)) << 8 | uchar(ValueAt(2))));
    }
    EXPECT_EQ(Stored("Width"), QStringLiteral("352"));
    EXPECT_EQ(Stored("PixelFormat"), QStringLiteral("Grey16"));
    EXPECT_EQ(Stored("ByteOrder"), QStringLiteral("Big"));
    EXPECT_EQ(Stored("Offset"), QStringLiteral("1"));
    auto pAgain = Make();
    EXPECT_EQ(pAgain->Geometry(), (RawGeometry{352, PixelFormat::Grey16, ByteOrder::Big, 1}));
    EXPECT_EQ(pAgain->findChild<QComboBox*>(QStringLiteral("format"))->currentIndex(), 2);

    // Each entry is judged by itself: the unreadable width and format fall back to 704 and Grey8,
    // while the valid byte order and offset are kept.
    m_store.WriteProfileString("Image", "Width", "wide");
    m_store.WriteProfileString("Image", "PixelFormat", "Grey12");
    EXPECT_EQ(Make()->Geometry(), (RawGeometry{704, PixelFormat::Grey8, ByteOrder::Big, 1})); // hand-edited
}

// The content decides, not the name: a PNG called .raw is decoded as a PNG. Its size comes from
// its own header, so the width box has nothing to set and is disabled.
TEST_F(Viewer, AFileInAKnownFormatKeepsItsOwnSize)
{
    QImage png(40, 30, QImage::Format_Grayscale8);
    png.fill(77);
    const QString path = m_dir.filePath(QStringLiteral("frame.raw"));
    ASSERT_TRUE(png.save(path, "png"));
    auto pViewer = Make();
    pViewer->OpenFile(path);
    EXPECT_EQ(pViewer->CurrentPicture().image.size(), QSize(40, 30));
    EXPECT_FALSE(pViewer->findChild<QSpinBox*>(QStringLiteral("width"))->isEnabled());
    EXPECT_TRUE(pViewer->StatusText().contains(QStringLiteral("PNG 40 x 30")));
}

TEST_F(Viewer, ZoomPanAndThePixelUnderThePointer)
{
    auto pViewer = Make();
    pViewer->OpenFile(WriteDownload(QStringLiteral("pass.raw"), {}));
    pViewer->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pViewer.get()));
    ImageCanvas* pCanvas = pViewer->Canvas();
    EXPECT_TRUE(pCanvas->IsFitting());
    const double fit = pCanvas->Zoom();

    // The wheel zooms about the pointer: the pixel under it stays there.
    const QPointF at(300, 200);
    const QPoint under = pCanvas->PixelAt(at);
    // An angle of 120 is one notch of an ordinary wheel and zooms by a factor of 1.25. sendEvent
    // delivers at once, so the new zoom can be read on the next line without turning the event
    // loop.
    QWheelEvent wheel(at, pCanvas->mapToGlobal(at), {}, {0, 120}, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
    QCoreApplication::sendEvent(pCanvas, &wheel);
    EXPECT_DOUBLE_EQ(pCanvas->Zoom(), fit * 1.25);
    EXPECT_EQ(pCanvas->PixelAt(at), under);

    // The keys go to the window, not to the canvas, so the shortcuts have to work whichever child
    // has the focus.
    QTest::keyClick(pViewer.get(), Qt::Key_1);
    EXPECT_DOUBLE_EQ(pCanvas->Zoom(), 1.0);
    QTest::keyClick(pViewer.get(), Qt::Key_Plus);
    EXPECT_DOUBLE_EQ(pCanvas->Zoom(), 1.25);
    QTest::keyClick(pViewer.get(), Qt::Key_Minus);
    EXPECT_DOUBLE_EQ(pCanvas->Zoom(), 1.0);

    // A drag moves the picture with the pointer.
    const QPoint before = pCanvas->PixelAt(QPointF(400, 300));
    // The drag goes 30 to the right and 40 down, so the pixel that was under the press must end up
    // under the release.
    QTest::mousePress(pCanvas, Qt::LeftButton, {}, QPoint(400, 300));
    QTest::mouseMove(pCanvas, QPoint(430, 340));
    QTest::mouseRelease(pCanvas, Qt::LeftButton, {}, QPoint(430, 340));
    EXPECT_EQ(pCanvas->PixelAt(QPointF(430, 340)), before);

    // With no button held a move only reports the pixel. Pixel (10, 20) is byte 20 * 704 + 10 =
    // 14090, value 151.
    QTest::mouseMove(pCanvas, ScreenPoint(*pViewer, {10, 20}));
    const QString expected = QStringLiteral("x 10, y 20: %1").arg(uchar(ValueAt(20 * 704 + 10)));
    EXPECT_TRUE(pViewer->StatusText().contains(expected)) << pViewer->StatusText().toStdString();

    QTest::keyClick(pViewer.get(), Qt::Key_F);
    EXPECT_TRUE(pCanvas->IsFitting());
    // The window has kept its size since the start, so fitting again must give the very zoom noted
    // first.
    EXPECT_DOUBLE_EQ(pCanvas->Zoom(), fit);
    QTest::keyClick(pViewer.get(), Qt::Key_S);
    EXPECT_TRUE(pViewer->Stretch());
}

TEST_F(Viewer, ExportsThroughItsMenuAndSaysWhenItCannot)
{
    auto pViewer = Make();
    const QString path = WriteDownload(QStringLiteral("pass.raw"), {3});
    pViewer->OpenFile(path);
    m_answer = m_dir.filePath(QStringLiteral("out.png"));
    pViewer->Action(QStringLiteral("export"))->trigger();
    // The proposed name is the image's own, in its own folder, with the suffix changed to png.
    EXPECT_EQ(m_suggested, m_dir.filePath(QStringLiteral("pass.png")));
    QImageReader reader(m_answer);
    // The image number is not in the raw bytes; it comes from the map WriteDownload made for image
    // 1 and is carried into the PNG as text.
    EXPECT_EQ(reader.text(QStringLiteral("ImageNumber")), QStringLiteral("1"));
    EXPECT_EQ(reader.read().size(), QSize(704, 528));
    EXPECT_TRUE(m_errors.isEmpty());

    // No file can be created under /proc, not even by root, so this write fails on any Linux
    // account. The message must name the path that could not be written.
    m_answer = QStringLiteral("/proc/nobrel-none/out.png");
    pViewer->Action(QStringLiteral("export"))->trigger();
    ASSERT_EQ(m_errors.size(), 1);
    EXPECT_TRUE(m_errors[0].contains(m_answer));
}

TEST_F(Viewer, RecentImagesAreOfferedAndRemembered)
{
    const QString first = WriteDownload(QStringLiteral("first.raw"), {});
    const QString second = WriteDownload(QStringLiteral("second.raw"), {1});
    auto pViewer = Make();
    m_answer = first;
    pViewer->Action(QStringLiteral("open"))->trigger();
    pViewer->OpenFile(second);
    EXPECT_EQ(pViewer->RecentFiles(), QStringList({second, first}));
    // pViewer is still open here, so the list must reach the settings when a file is opened, not
    // when the window goes away.
    auto pAgain = Make();
    EXPECT_EQ(pAgain->RecentFiles(), QStringList({second, first}));
    // The entries count from 1, newest first, so recent2 is the older image. Opening it moves it
    // to the front.
    QAction* pRecent = pAgain->findChild<QAction*>(QStringLiteral("recent2"));
    ASSERT_NE(pRecent, nullptr);
    pRecent->trigger();
    EXPECT_EQ(pAgain->FilePath(), first);
    EXPECT_EQ(pAgain->RecentFiles().front(), first);
}

TEST_F(Viewer, LiveItRepaintsOncePerPumpAndCountsWhatCame)
{
    auto pViewer = Make();
    pViewer->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pViewer.get()));
    const QString path = m_dir.filePath(QStringLiteral("live.raw"));
    DownloadInfo info;
    info.image = 2;
    pViewer->TransferStarted(path, info);
    // Lets the paints asked for by the start of the transfer happen now, so that they do not mix
    // with the counts taken below.
    QCoreApplication::processEvents();
    EXPECT_FALSE(pViewer->Action(QStringLiteral("export"))->isEnabled());
    EXPECT_FALSE(pViewer->Action(QStringLiteral("open"))->isEnabled());
    BlockTracker tracker;
    const QByteArray block(kBlockBytes, '\x55');
    for (int i = 0; i < 10; ++i) {
        const int nBefore = pViewer->Canvas()->PaintCount();
        pViewer->TransferCycle(tracker.Record(S), block, kImageBlocks - i - 1);
        QCoreApplication::processEvents(); // what the progress dialog does once per stored block
        EXPECT_EQ(pViewer->Canvas()->PaintCount(), nBefore + 1) << i;
    }
    const int nBefore = pViewer->Canvas()->PaintCount();
    // Telling the viewer that 1000 blocks are to come puts the pass at block 452, since 1452 -
    // 1000 = 452. Row 10 begins in block 27, behind that point, and row 500 in block 1375, ahead
    // of it.
    for (int i = 0; i < 3; ++i)
        pViewer->TransferCycle(tracker.Record(B), {}, 1000);
    QCoreApplication::processEvents();
    EXPECT_EQ(pViewer->Canvas()->PaintCount(), nBefore); // a failed cycle brings nothing new
    EXPECT_TRUE(pViewer->StatusText().contains(
        QStringLiteral("Receiving image 2: 10 of 1452 blocks stored, 3 failed cycles, about 0:45 left at 57600 baud")))
        << pViewer->StatusText().toStdString();
    EXPECT_EQ(pViewer->CurrentPicture().image.pixelColor(0, 0).red(), 0x55);
    EXPECT_TRUE(pViewer->CurrentPicture().InGap({0, 10}));   // block 27, passed by
    EXPECT_FALSE(pViewer->CurrentPicture().InGap({0, 500})); // block 1375, still to come

    // The end of a transfer releases the actions even when the file cannot be read afterwards.
    pViewer->TransferEnded(); // the file, which this test never wrote, is read now
    EXPECT_FALSE(pViewer->Live());
    EXPECT_TRUE(pViewer->Action(QStringLiteral("open"))->isEnabled());
    EXPECT_TRUE(pViewer->StatusText().contains(QStringLiteral("does not exist")));
}

// A second download into the file of the first: live, it starts from the
// first's blocks and counts no held block as failed; once over, the file
// shows both downloads' blocks.
TEST_F(Viewer, ADownloadAddingToAnEarlierOneShowsBothAndSaysSo)
{
    auto pViewer = Make();
    pViewer->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pViewer.get()));
    const QString path = WriteDownload(QStringLiteral("img1.RAW"), {5, 900});
    DownloadInfo info;
    info.image = 1;
    BlockMapWriter map;
    // Adds to the map WriteDownload left beside the file, so its earlier entries stay and the
    // file's 1450 blocks keep their places.
    ASSERT_TRUE(map.Continue(MapPathFor(path), 2, info));
    pViewer->TransferStarted(path, info);
    EXPECT_FALSE(pViewer->CurrentPicture().InGap(PixelOf(6 * kBlockBytes))); // the first download's
    EXPECT_EQ(pViewer->CurrentPicture().image.pixelColor(PixelOf(6 * kBlockBytes)).red(),
              uchar(ValueAt(6 * kBlockBytes)));

    // A new tracker, because the second download begins again at block 0.
    BlockTracker tracker;
    QByteArray block;
    for (int i = 0; i < kBlockBytes; ++i)
        block.append(ValueAt(5 * kBlockBytes + i));
    // The new block goes to the end of the file, behind block 1451, although it belongs at place
    // 5. The file keeps the order of arrival and the map gives the place.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::Append));
    for (int b = 0; b < kImageBlocks; ++b) {
        // Block 5 comes, block 900 is lost again, the rest the file holds.
        for (CycleOutcome o : b == 900 ? std::vector{B, B} : std::vector{b == 5 ? S : H}) {
            CycleEntry e = tracker.Record(o);
            // Marks the entry as the second download's, which is how the status can later speak of
            // 2 downloads.
            e.download = 1;
            map.Append(e);
            // Only a stored cycle brings bytes. Writing some for a held one would put the file out
            // of step with the map.
            if (o == S)
                file.write(block);
            pViewer->TransferCycle(e, o == S ? QByteArrayView(block) : QByteArrayView(), kImageBlocks - b - 1);
        }
    }
    // Closing flushes the appended block, which must be in the file before TransferEnded() makes
    // the viewer read it.
    file.close();
    QCoreApplication::processEvents();
    // The first download's 1450 blocks and block 5 make 1451. The 2 failed cycles are both block
    // 900's.
    EXPECT_TRUE(pViewer->StatusText().contains(QStringLiteral("1451 of 1452 blocks stored, 2 failed cycles")))
        << pViewer->StatusText().toStdString();
    EXPECT_FALSE(pViewer->CurrentPicture().InGap(PixelOf(5 * kBlockBytes)));

    pViewer->TransferEnded();
    EXPECT_TRUE(pViewer->StatusText().contains(QStringLiteral("1451 of 1452 blocks, from 2 downloads; 1 missing")))
        << pViewer->StatusText().toStdString();
    EXPECT_EQ(pViewer->CurrentPicture().image.pixelColor(PixelOf(5 * kBlockBytes)).red(),
              uchar(ValueAt(5 * kBlockBytes)));
    EXPECT_TRUE(pViewer->CurrentPicture().InGap(PixelOf(900 * kBlockBytes)));
}

// At 800 pixels wide every command of the toolbar shows, none behind "»".
TEST_F(Viewer, TheToolbarFitsAt800PixelsWide)
{
    auto pViewer = Make();
    pViewer->resize(800, 600);
    pViewer->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pViewer.get()));
    auto* pBar = pViewer->findChild<QToolBar*>(QStringLiteral("GeometryBar"));
    ASSERT_NE(pBar, nullptr);
    // This is the name Qt itself gives the button that opens the hidden part of a toolbar. It may
    // be absent or just not shown, and either will do.
    const auto* pMore = pBar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
    EXPECT_TRUE(pMore == nullptr || !pMore->isVisible());
    for (QAction* pAction : pBar->actions()) {
        if (pAction->isSeparator())
            continue;
        const QWidget* pShown = pBar->widgetForAction(pAction);
        ASSERT_NE(pShown, nullptr) << pAction->text().toStdString();
        EXPECT_TRUE(pShown->isVisible()) << pAction->text().toStdString();
        EXPECT_LE(pShown->geometry().right(), pBar->width()) << pAction->text().toStdString();
    }
    EXPECT_TRUE(pBar->widgetForAction(pViewer->Action(QStringLiteral("stretch")))->isVisible());
}

// Scroll bars come with a picture larger than the window, and move it.
TEST_F(Viewer, ScrollBarsShowAndMoveAPictureLargerThanTheWindow)
{
    auto pViewer = Make();
    pViewer->resize(800, 600);
    ASSERT_TRUE(pViewer->OpenFile(WriteDownload(QStringLiteral("pass.raw"), {})));
    pViewer->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pViewer.get()));
    auto* pWide = pViewer->findChild<QScrollBar*>(QStringLiteral("horizontal"));
    auto* pTall = pViewer->findChild<QScrollBar*>(QStringLiteral("vertical"));
    ASSERT_TRUE(pWide && pTall);
    EXPECT_FALSE(pWide->isVisible()); // fitted
    EXPECT_FALSE(pTall->isVisible());
    ImageCanvas* pCanvas = pViewer->Canvas();
    // Twice the fitted size is larger than the view in both directions, so both bars are needed.
    pCanvas->ZoomBy(2);
    QApplication::processEvents(); // the layout gives the bars their room
    ASSERT_TRUE(pWide->isVisible());
    ASSERT_TRUE(pTall->isVisible());
    // The bar's range is the part of the picture that does not fit, rounded up so the last column
    // can be reached: 1400.4 wide in a view of 780 gives 1401 - 780 = 621.
    EXPECT_EQ(pWide->maximum(), qCeil(pCanvas->ShownSize().width()) - pCanvas->width());
    // The origin is where the picture's left edge lies in the view. It is negative once scrolled,
    // hence the change of sign.
    EXPECT_EQ(pWide->value(), qRound(-pCanvas->Origin().x()));
    pWide->setValue(pWide->maximum());
    pTall->setValue(0);
    // The picture's right edge at the view's, its top at the top.
    EXPECT_NEAR(pCanvas->WidgetPos(QPointF(704, 0)).x(), pCanvas->width(), 1.0);
    EXPECT_EQ(pCanvas->WidgetPos(QPointF(0, 0)).y(), 0.0);
    // The last column of the view must show the picture's last column, 703, and not the empty
    // space beyond it.
    EXPECT_EQ(pCanvas->PixelAt(QPointF(pCanvas->width() - 1, 0)), QPoint(703, 0));
    pCanvas->FitToWindow();
    QApplication::processEvents();
    EXPECT_FALSE(pWide->isVisible());
    EXPECT_FALSE(pTall->isVisible());
}
