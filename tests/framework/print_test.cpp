// Drawing and printing: text is placed by its top, lines with the selected
// pen; File Print and direct printing produce a PDF without a dialog while an
// output file is set; the print preview draws through the view.
#include "test_classes.h"

#include <QDialog>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPrintPreviewWidget>

#include <gtest/gtest.h>

namespace nobrel::test {
namespace {

// Scans rows from the top over columns fromX up to but not including toX, and returns the first
// row with a grey value below 128, or -1 when there is none.
int FirstDarkRow(const QImage& image, int fromX, int toX)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = fromX; x < toX; ++x)
            if (qGray(image.pixel(x, y)) < 128)
                return y;
    return -1;
}

TEST(DrawingTest, TextHangsBelowItsYAndLinesUseTheSelectedPen)
{
    QImage image(200, 80, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    CDC dc(&painter);
    TEXTMETRIC tm{};
    ASSERT_TRUE(dc.GetTextMetrics(&tm));
    EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
    EXPECT_GT(tm.tmHeight, 0);
    // Text stays in the left columns and lines start at x 120, so the two scans below cannot pick
    // up each other's pixels.
    dc.TextOut(0, 30, CString("EEEE"));
    dc.SelectStockObject(BLACK_PEN);
    dc.MoveTo(120, 10);
    EXPECT_TRUE(dc.LineTo(190, 10));
    dc.SelectStockObject(NULL_PEN);
    dc.MoveTo(120, 50);
    dc.LineTo(190, 50);
    // Painting must end before the image is read.
    painter.end();

    const int textTop = FirstDarkRow(image, 0, 100);
    // If y were the baseline, the letters would start above row 30; hanging from it, their top
    // lies within one ascent below.
    EXPECT_GE(textTop, 30);
    EXPECT_LT(textTop, 30 + tm.tmAscent);
    EXPECT_EQ(FirstDarkRow(image, 120, 190), 10);
    EXPECT_EQ(qGray(image.pixel(150, 50)), 255); // the null pen draws nothing
}

TEST(DrawingTest, SelectingReturnsTheObjectSelectedBefore)
{
    // With no painter the selection still works, starting from the black pen and white brush.
    CDC dc;
    CGdiObject* first = dc.SelectStockObject(WHITE_PEN);
    EXPECT_EQ(first, AfxGetStockObject(BLACK_PEN));
    CPen pen(PS_SOLID, 2, RGB(255, 0, 0));
    EXPECT_EQ(dc.SelectObject(&pen), AfxGetStockObject(WHITE_PEN));
    EXPECT_EQ(dc.SelectStockObject(BLACK_BRUSH), AfxGetStockObject(WHITE_BRUSH));
    // An unknown stock index selects nothing and returns null.
    EXPECT_EQ(dc.SelectStockObject(12345), nullptr);
    EXPECT_FALSE(dc.LineTo(5, 5)); // no painter: nothing drawn, nothing broken
    // The position advances even though LineTo returned FALSE.
    EXPECT_EQ(dc.GetCurrentPosition(), CPoint(5, 5));
}

class PrintTest : public OpenAppTest {
protected:
    void TearDown() override
    {
        // The output file is global state; left set, it would make later tests print to a file
        // instead of asking for a dialog.
        nobrel::platform::SetPrintOutputFile(CString());
        OpenAppTest::TearDown();
    }
    static QByteArray ReadAll(const std::string& path)
    {
        QFile file(QString::fromStdString(path));
        // An unreadable file gives empty bytes, which fail the "%PDF" check.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

TEST_F(PrintTest, PrintAndDirectPrintWriteAPdfWithoutADialog)
{
    for (UINT nID : {ID_FILE_PRINT, ID_FILE_PRINT_DIRECT}) {
        const std::string pdf = TempDir() + "/printed" + std::to_string(nID) + ".pdf";
        // Removes a PDF from an earlier run, so it cannot pass for a new one.
        QFile::remove(QString::fromStdString(pdf));
        nobrel::platform::SetPrintOutputFile(pdf.c_str());
        auto previous = nobrel::platform::SetPrintDialogHandler([](QDialog&) -> int {
            ADD_FAILURE() << "no print dialog while printing to a file";
            return QDialog::Rejected;
        });
        // Both commands share one view, so the count restarts for each.
        view->m_nPrintedDraws = 0;
        EXPECT_TRUE(frame->ExecuteCommand(nID));
        nobrel::platform::SetPrintDialogHandler(std::move(previous));
        EXPECT_EQ(view->m_nPrintedDraws, 1) << nID;
        const QByteArray bytes = ReadAll(pdf);
        EXPECT_TRUE(bytes.startsWith("%PDF")) << nID;
        EXPECT_GT(bytes.size(), 500) << nID;
    }
}

TEST_F(PrintTest, CancelledPrintDialogPrintsNothing)
{
    int dialogs = 0;
    auto previous = nobrel::platform::SetPrintDialogHandler([&](QDialog&) {
        ++dialogs;
        return static_cast<int>(QDialog::Rejected);
    });
    // TRUE means the command was handled, even though the user cancelled and nothing was drawn.
    EXPECT_TRUE(frame->ExecuteCommand(ID_FILE_PRINT));
    nobrel::platform::SetPrintDialogHandler(std::move(previous));
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(view->m_nPrintedDraws, 0);
}

TEST_F(PrintTest, PreviewRendersTheViewThroughItsDraw)
{
    // Stays -1 if the preview widget is not found, which differs from a preview with zero pages.
    int pages = -1;
    auto previous = nobrel::platform::SetPrintDialogHandler([&](QDialog& dialog) {
        auto* preview = dialog.findChild<QPrintPreviewWidget*>();
        if (!preview)
            return static_cast<int>(QDialog::Rejected);
        // Generates the pages at once, so pageCount is valid on the next line.
        preview->updatePreview();
        pages = preview->pageCount();
        return static_cast<int>(QDialog::Accepted);
    });
    EXPECT_TRUE(frame->ExecuteCommand(ID_FILE_PRINT_PREVIEW));
    nobrel::platform::SetPrintDialogHandler(std::move(previous));
    EXPECT_EQ(pages, 1);
    // A lower bound, since a preview may ask for its page more than once.
    EXPECT_GE(view->m_nPrintedDraws, 1);
}

} // namespace
} // namespace nobrel::test
