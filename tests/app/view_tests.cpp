// The station view: what it draws where, and when it redraws and logs.
#include "app_fixture.h"

#include "dc.h"
#include "station_state.h"

#include "phtsim/frames.h"

#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include <cstring>

using namespace nobrel::test;
using namespace std::chrono_literals;

namespace {

// Records what is drawn instead of drawing it.
class RecordingDC : public CDC {
public:
    // A rule keeps both its ends and an empty text. A text keeps its start point in both pairs, so
    // a check on x1 and y1 reads the position of either kind.
    struct Item {
        bool rule;
        int x1, y1, x2, y2;
        std::string text;
    };
    // Nothing is recorded here: the point only becomes the start of the rule that the next LineTo
    // stores.
    CPoint MoveTo(int x, int y) override
    {
        m_at = {x, y};
        return m_at;
    }
    // The end becomes the new current point, as with a real pen, so a second LineTo without a
    // MoveTo goes on from there.
    BOOL LineTo(int x, int y) override
    {
        m_items.push_back({true, m_at.x, m_at.y, x, y, {}});
        m_at = {x, y};
        return TRUE;
    }
    // The text is taken by its length and not up to a terminator, so exactly the n bytes the view
    // passed are compared.
    BOOL TextOut(int x, int y, LPCSTR text, int n) override
    {
        m_items.push_back({false, x, y, x, y, std::string(text, static_cast<std::size_t>(n))});
        return TRUE;
    }
    std::vector<Item> m_items;

private:
    CPoint m_at{0, 0};
};

// Paints nothing and keeps every text as the painter was given it.
class TextCapture : public QPaintDevice {
public:
    // QPainter asks a const device for a non-const engine, which is why m_engine is mutable.
    QPaintEngine* paintEngine() const override { return &m_engine; }
    const std::vector<QString>& Texts() const { return m_engine.texts; }

protected:
    // The answers describe a square of 1000 pixels at 96 dots per inch: 1000 / 96 * 25.4 is about
    // 264 mm. Size and resolution have to agree, because Qt scales fonts by them.
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth:
        case PdmHeight:
            return 1000;
        case PdmWidthMM:
        case PdmHeightMM:
            return 264;
        case PdmDepth:
            return 32;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            // Qt asks for the ratio as an integer multiplied by this scale and divides it out
            // again, so this stands for a ratio of exactly 1.
            return static_cast<int>(devicePixelRatioFScale());
        default:
            return 96; // dots per inch
        }
    }

private:
    // The drawing calls are overridden with empty bodies so that rules, fills and pictures leave
    // no trace. Only drawTextItem has an effect, and it sees the string after the view's bytes
    // have become a QString, which RecordingDC can't show.
    struct Engine : QPaintEngine {
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawRects(const QRectF*, int) override {}
        void drawLines(const QLineF*, int) override {}
        void drawPath(const QPainterPath&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawTextItem(const QPointF&, const QTextItem& item) override { texts.push_back(item.text()); }
        Type type() const override { return User; }
        std::vector<QString> texts;
    };
    mutable Engine m_engine;
};

// A record with a known value in the fields the view draws. The expected lines of
// SevenLinesCharacterForCharacter are written from these numbers, so change both together.
TelemetryRecord KnownRecord()
{
    TelemetryRecord r;
    // Whatever is not assigned below stays 0; the expected text shows that as "Antennae Deployer:
    // 0".
    std::memset(&r, 0, sizeof r);
    r.nMainVoltage = 7421, r.nMainCurrent = 312, r.nAmpsInBatteries = -120;
    // 0xF6 is 246 unsigned and 246 - 256 = -10 as a signed byte, so the drawn line has to say -10:
    // a view that lost the sign would show 246.
    r.chBattery1Temp = 21, r.chBattery2Temp = static_cast<std::int8_t>(0xF6), r.chCdsDcDcTemp = 18;
    r.chModeLDcDcTemp = 25, r.chEmpTemp = 19, r.chMbDcDcTemp = 20, r.chDeployer1Temp = 15, r.chDeployer2Temp = 16;
    r.chModeLPaTemp = 30, r.nPlusX = 41, r.nPlusY = 0, r.nPlusZ = 17, r.nMinusX = 3, r.nMinusY = 58;
    r.nKorvexBoot = 1, r.nCdsBoot = 2, r.chResetCount = -1, r.nImagesAvailable = 246;
    r.chModeLState = 1, r.chModeAState = 0, r.chKorvexState = 1, r.chCamerasState = 1, r.chPanelState = 1;
    return r;
}

// What the view's widget draws when Qt paints it, as text.
std::vector<std::string> PaintedTexts()
{
    // render() goes through the widget's own painting, so unlike Draw() this also covers the way
    // from Qt's paint request to the view's drawing code.
    TextCapture device;
    View()->GetWidget()->render(&device);
    std::vector<std::string> texts;
    for (const QString& text : device.Texts())
        texts.push_back(text.toStdString());
    return texts;
}

// What the window shows of the view now: its pixels in the offscreen screen's
// copy of the main window, not a fresh drawing.
QImage ShownView()
{
    // The screen is grabbed by the main window's id, so the view's corner has to be given in that
    // window's coordinates.
    QWidget* pView = View()->GetWidget();
    QWidget* pTop = pView->window();
    const QPoint at = pView->mapTo(pTop, QPoint(0, 0));
    // Both image helpers convert to the same format, so that comparing their results compares
    // pixels and not the way they are stored.
    return pTop->screen()
        ->grabWindow(pTop->winId(), at.x(), at.y(), pView->width(), pView->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// grab() makes the widget paint itself again, so this holds the current values even while the
// window still shows old ones.
QImage FreshDrawing()
{
    return View()->GetWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The values of a log line: what follows its six clock columns.
std::string Values(const std::string& line)
{
    // Each round moves to the next separator, and the sixth ends the clock columns: "1, 2, 3, 4,
    // 5, 6, 7103, 343" gives "7103, 343". A line with fewer separators gives an empty string, so a
    // test that compares two results should also check that there is something in them.
    std::size_t at = 0;
    for (int n = 0; n < 6 && at != std::string::npos; ++n)
        at = line.find(", ", at + 1);
    return at == std::string::npos ? std::string() : line.substr(at + 2);
}

// The tests write straight into the document's record and the view's line height. Both are saved
// before a test and put back after it, so that one test's numbers don't reach the next.
class ViewTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        m_saved = Inside(*Doc()).m_telemetry;
        m_nSavedHeight = View()->m_nLineHeight;
    }
    void TearDown() override
    {
        Inside(*Doc()).m_telemetry = m_saved;
        View()->m_nLineHeight = m_nSavedHeight;
    }
    // The view's tick, as its one-second timer gives it; the lines it logged.
    static std::vector<std::string> Tick()
    {
        // The log is only appended to, so its size before the tick marks where the new text
        // begins. SendMessage returns after the handler has run, which is why the file can be read
        // straight away.
        const std::string log = LogPath(*Doc());
        const std::size_t before = ReadFile(log).size();
        View()->SendMessage(WM_TIMER, 1);
        std::string added = ReadFile(log).substr(before);
        // rfind with position 0 tests for a prefix. The 10 is the length of "CallSign\n ", eight
        // letters, the line end and a space, so the cut falls at the start of the first data line.
        if (added.rfind("Month, Day", 0) == 0) // a run's first line comes after the header
            added = added.substr(added.find("CallSign\n ") + 10);
        // Only text that ends in a newline counts as a line. A tick that logged nothing gives an
        // empty list.
        std::vector<std::string> lines;
        for (std::size_t at = 0, end; (end = added.find('\n', at)) != std::string::npos; at = end + 1)
            lines.push_back(added.substr(at, end - at));
        return lines;
    }
    // Calls OnDraw directly, without a paint event, and returns the items in drawing order; tests
    // rely on the first being a rule and the last the uptime. The line height stays changed until
    // TearDown.
    std::vector<RecordingDC::Item> Draw(int nLineHeight)
    {
        View()->m_nLineHeight = nLineHeight;
        RecordingDC dc;
        View()->OnDraw(&dc);
        return dc.m_items;
    }
    TelemetryRecord m_saved;
    int m_nSavedHeight = 0;
};

} // namespace

TEST_F(ViewTest, RulesAndTextsLieOnMultiplesOfTheLineHeight)
{
    // The positions are multiples of h, with rules half a line lower: the second rule is at 2h +
    // h/2, so 40 for 16. The odd height pins down the rounding: 15 / 2 is 7, which puts the same
    // rule at 37.
    struct Case {
        int h;
        std::vector<int> rules, texts;
    };
    for (const Case& c : {Case{16, {8, 40, 88, 120, 184}, {16, 48, 64, 96, 128, 144, 160, 240}},
                          Case{15, {7, 37, 82, 112, 172}, {15, 45, 60, 90, 120, 135, 150, 225}}}) {
        std::vector<int> rules, texts;
        CRect client;
        View()->GetClientRect(&client);
        for (const auto& item : Draw(c.h)) {
            EXPECT_EQ(item.x1, 0);
            if (item.rule) {
                EXPECT_EQ(item.y1, item.y2);
                // A rule runs from the left edge across the whole client area, whatever the width
                // of the window is at the moment.
                EXPECT_EQ(item.x2, client.Width());
            }
            (item.rule ? rules : texts).push_back(item.y1);
        }
        EXPECT_EQ(rules, c.rules) << c.h;
        EXPECT_EQ(texts, c.texts) << c.h;
    }
}

TEST_F(ViewTest, SevenLinesCharacterForCharacter)
{
    // The record is set directly, with no frame sent, so only the formatting is under test here.
    Inside(*Doc()).m_telemetry = KnownRecord();
    std::vector<std::string> texts;
    for (const auto& item : Draw(16))
        if (!item.rule)
            texts.push_back(item.text);
    // Seven telemetry lines and the uptime. The test has to stop on another count, because the
    // comparison below takes the first seven by iterator.
    ASSERT_EQ(texts.size(), 8u);
    // The uneven gaps are part of what is checked, such as the two spaces after "Cameras: 1" where
    // its neighbours have three.
    const std::vector<std::string> expected = {
        "Main Voltage: 7421mV  Main Current: 312mA   Amps In Batteries: -120mAS",
        "Battery 1: 21    Battery 2 :  -10   CDS DC/DC : 18   MODE-L DC/DC: 25    EMP: 19",
        "MB DC/DC : 20    Deployer 1: 15    Deployer 2: 16   MODE-L PA   : 30",
        "+X: 41   +Y: 0   +Z: 17   -X: 3   -Y: 58",
        "KORVEX BOOT: 1    CDS Boot: 2   Reset Count: -1   Images Available: 246",
        "Mode-L: 1   Mode-A: 0   KORVEX: 1   Cameras: 1  Antennae Deployer: 0",
        "Panel: 1",
    };
    EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + 7), expected);
}

TEST_F(ViewTest, UptimeIsDrawnAsReceived)
{
    Pht().Send(phtsim::UptimeFrame(std::string("123:04:05:06")));
    // The uptime is shared with the reader under m_csRx. The lock is taken afresh for each look
    // and released when the lambda returns, so the reader can get in between two looks.
    ASSERT_TRUE(PumpUntil([] {
        CSingleLock lock(&Inside(*Doc()).m_csRx, TRUE);
        return Inside(*Doc()).m_strUptime == "123:04:05:06";
    }));
    // The uptime is the last thing drawn, hence back().
    EXPECT_EQ(Draw(16).back().text, "123:04:05:06");
}

TEST_F(ViewTest, UptimeBytesAreDrawnOneCharacterEach)
{
    // The bytes E9 and FF do not form valid UTF-8, so a view that decoded the string that way
    // would not draw them as they are. Latin-1 gives each byte the character of the same number,
    // 13 for these 13 bytes.
    const CString strUptime("123:04:\xE9\xFF:06\x7F");
    // The swap and the restoring below are each done under the lock that guards the string, and it
    // is released in between while the view draws.
    Inside(*Doc()).m_csRx.Lock();
    const CString strSaved = Inside(*Doc()).m_strUptime;
    Inside(*Doc()).m_strUptime = strUptime;
    Inside(*Doc()).m_csRx.Unlock();
    TextCapture device;
    {
        // The inner block ends the painter before the texts are read, and well before the device
        // it paints on goes away.
        QPainter painter(&device);
        CDC dc(&painter);
        View()->OnDraw(&dc);
    }
    // The old uptime goes back before the first ASSERT, which would leave the test at once on
    // failure and skip anything after it.
    Inside(*Doc()).m_csRx.Lock();
    Inside(*Doc()).m_strUptime = strSaved;
    Inside(*Doc()).m_csRx.Unlock();
    ASSERT_FALSE(device.Texts().empty());
    EXPECT_EQ(device.Texts().back(), QString::fromLatin1(strUptime, strUptime.GetLength()));
}

TEST_F(ViewTest, LineHeightIsTheFontCharacterHeight)
{
    CClientDC dc(View());
    TEXTMETRIC tm{};
    ASSERT_TRUE(dc.GetTextMetrics(&tm));
    const int h = tm.tmHeight;
    // With a height of 0 every expected position below would be 0 as well and the comparison would
    // prove nothing.
    ASSERT_GT(h, 0);
    EXPECT_EQ(View()->m_nLineHeight, h);
    // Draw() would overwrite the line height, and this test is about the one the view has set for
    // itself.
    RecordingDC recording;
    View()->OnDraw(&recording);
    std::vector<int> rules, texts;
    for (const auto& item : recording.m_items)
        (item.rule ? rules : texts).push_back(item.y1);
    EXPECT_EQ(rules, (std::vector<int>{h / 2, 2 * h + h / 2, 5 * h + h / 2, 7 * h + h / 2, 11 * h + h / 2}));
    EXPECT_EQ(texts, (std::vector<int>{h, 3 * h, 4 * h, 6 * h, 8 * h, 9 * h, 10 * h, 15 * h}));
}

TEST_F(ViewTest, WiderWindowLengthensTheRules)
{
    Frame()->MoveWindow(0, 0, 900, 500);
    // Gives the resize time to reach the view before its client area is measured.
    PumpFor(20ms);
    CRect before;
    View()->GetClientRect(&before);
    Frame()->MoveWindow(0, 0, 1200, 500);
    PumpFor(20ms);
    CRect after;
    View()->GetClientRect(&after);
    EXPECT_GT(after.Width(), before.Width());
    // The first item drawn is a rule, so its x2 is the right-hand end, which must follow the new
    // width.
    EXPECT_EQ(Draw(16).front().x2, after.Width());
}

TEST_F(ViewTest, OneRedrawAndOneLogLinePerTickWithNewTelemetry)
{
    // A real tick in between would take the new-telemetry flag and write the line that this test
    // expects from its own OnTimer call.
    View()->KillTimer(1); // the test ticks by hand
    const std::string log = Inside(*Doc()).m_strLogFile.str();
    Inside(*Doc()).m_bNewTelemetry = 0;
    const std::string before = ReadFile(log);
    View()->OnTimer(1);
    EXPECT_EQ(ReadFile(log), before); // no new telemetry: nothing written

    SendTelemetry({phtsim::MainVoltageFrame(7000), phtsim::MainCurrentFrame(250)});
    // Receiving only sets the flag; the log is written by the tick, which clears the flag again.
    // Two frames before one tick therefore make one line.
    EXPECT_EQ(Inside(*Doc()).m_bNewTelemetry, 1);
    View()->OnTimer(1);
    EXPECT_EQ(Inside(*Doc()).m_bNewTelemetry, 0);
    const std::string after = ReadFile(log);
    ASSERT_GT(after.size(), before.size());
    std::string added = after.substr(before.size());
    if (added.rfind("Month, Day", 0) == 0) // this run's first line comes after the header
        added = added.substr(added.find("CallSign\n ") + 10);
    EXPECT_EQ(std::count(added.begin(), added.end(), '\n'), 1);
    // Voltage and current stand next to each other in the line, so this also checks their order.
    EXPECT_NE(added.find(", 7000, 250, "), std::string::npos);

    // Later updates of the run come without a header.
    SendTelemetry({phtsim::MainVoltageFrame(7001)});
    View()->OnTimer(1);
    const std::string next = ReadFile(log).substr(after.size());
    EXPECT_EQ(std::count(next.begin(), next.end(), '\n'), 1);
    EXPECT_EQ(next.find("Month"), std::string::npos);
    // Only the voltage was sent this time. The 250 comes from the earlier frame, since the record
    // keeps each value until a new one arrives.
    EXPECT_NE(next.find(", 7001, 250, "), std::string::npos);
    View()->SetTimer(1, 1000, nullptr);
}

// On a dark desktop the view is drawn in the palette's colours: its
// background, its text without a light box behind it, and its rules.
TEST_F(ViewTest, ADarkPaletteDrawsBackgroundTextAndRulesInItsColours)
{
    Inside(*Doc()).m_telemetry = KnownRecord();
    QWidget* pWidget = View()->GetWidget();
    const QColor base(0x1e, 0x20, 0x24), text(0xf0, 0xf0, 0xf0);
    QPalette dark = pWidget->palette();
    dark.setColor(QPalette::Base, base);
    dark.setColor(QPalette::Text, text);
    // The palette is set on the widget itself and taken off again before the first check, so a
    // failure can't leave later tests with dark colours.
    pWidget->setPalette(dark);
    const QImage image = pWidget->grab().toImage();
    pWidget->setPalette(QPalette());
    const int h = View()->m_nLineHeight;
    // The size is checked first because the pixels below are read by position: row 13h, and the
    // rows from h up to 2h.
    ASSERT_GT(image.width(), 200);
    ASSERT_GT(image.height(), 16 * h);
    // Between the uptime's line and the rule above it only the background shows.
    for (int x = 0; x < image.width(); x += 7)
        ASSERT_EQ(image.pixelColor(x, 13 * h), base) << x;
    // The first rule in the text's colour, the whole width.
    EXPECT_EQ(image.pixelColor(image.width() / 2, h / 2), text);
    // The first line of text: light strokes on the background and nothing else.
    int light = 0;
    // The first text starts at h and is one line high; the rules at h/2 and 2h + h/2 lie outside
    // these rows.
    for (int y = h; y < 2 * h; ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Smoothed edges mix text and background, so each pixel must lie between the two, here
            // lightness 33 and 240. A light box or a fixed black text would fall outside.
            ASSERT_LE(c.lightness(), text.lightness()) << x << "," << y;
            ASSERT_GE(c.lightness(), base.lightness()) << x << "," << y;
            // Adds 1 for each pixel past the middle, which shows that there really is text and not
            // just an empty row that passes the range checks.
            light += c.lightness() > 128;
        }
    EXPECT_GT(light, 50);
}

// The ticks below come by hand; the timer is back for the tests after.
class TickTest : public ViewTest {
protected:
    void SetUp() override
    {
        ViewTest::SetUp();
        // The timer stops before the clearing tick, so that no automatic tick can take telemetry
        // which a test has just sent.
        View()->KillTimer(1);
        Tick(); // whatever came before is shown and logged
    }
    void TearDown() override
    {
        // The same timer number and one-second interval go back on, or the view would stay still
        // in the tests that follow.
        View()->SetTimer(1, 1000, nullptr);
        ViewTest::TearDown();
    }
};

// Each quantity at a value of its own, sent on the line: each is drawn and
// logged in its own place.
TEST_F(TickTest, EveryQuantityIsDrawnAndLoggedInItsPlace)
{
    // The frames go out in an order unlike that of the log or the screen, so a value in the wrong
    // place shows up. Three numbers are sent that the expected texts don't contain: 102, 44 and
    // the ninth temperature, 19.
    SendTelemetry({phtsim::AmpsInBatteriesFrame(-101), phtsim::Kind1ValueFrame(102), phtsim::MainVoltageFrame(7103),
                   phtsim::ImagesAvailableFrame(104),
                   phtsim::TemperaturesFrame({11, -12, 13, 14, 15, 16, 17, 18, 19, 20}),
                   phtsim::SunSensorsFrame({31, 32, 33, 34, 35}), phtsim::KorvexBootFrame(41), phtsim::CdsBootFrame(42),
                   phtsim::MainCurrentFrame(343), phtsim::Kind9ValueFrame(44), phtsim::ModeLStateFrame(51),
                   phtsim::ModeAStateFrame(52), phtsim::CamerasStateFrame(53), phtsim::KorvexStateFrame(54),
                   phtsim::ResetCountFrame(55), phtsim::PanelStateFrame(56)});
    const std::vector<std::string> logged = Tick();
    ASSERT_EQ(logged.size(), 1u);
    // The log has its own order: CDS boot 42 comes before KORVEX boot 41, the reverse of the drawn
    // line. Only this leading part is compared, so anything after it in the line is left open.
    const std::string values = "7103, 343, -101, 31, 32, 33, 34, 35, 11, -12, 13, 14, 15, 16, 17, 18, 20, "
                               "42, 41, 104, 55, 51, 52, 54, 53, 0, 56, ";
    EXPECT_EQ(Values(logged[0]).substr(0, values.size()), values);
    const std::vector<std::string> drawn = PaintedTexts();
    ASSERT_GE(drawn.size(), 7u);
    EXPECT_EQ(std::vector<std::string>(drawn.begin(), drawn.begin() + 7),
              (std::vector<std::string>{
                  "Main Voltage: 7103mV  Main Current: 343mA   Amps In Batteries: -101mAS",
                  "Battery 1: 11    Battery 2 :  -12   CDS DC/DC : 13   MODE-L DC/DC: 14    EMP: 15",
                  "MB DC/DC : 16    Deployer 1: 17    Deployer 2: 18   MODE-L PA   : 20",
                  "+X: 31   +Y: 32   +Z: 33   -X: 34   -Y: 35",
                  "KORVEX BOOT: 41    CDS Boot: 42   Reset Count: 55   Images Available: 104",
                  "Mode-L: 51   Mode-A: 52   KORVEX: 54   Cameras: 53  Antennae Deployer: 0",
                  "Panel: 56",
              }));
}

// A frame of a kind the station does not know changes no value, yet counts as
// an update: the next tick logs one line, with the values as they were.
TEST_F(TickTest, AFrameOfAnUnknownKindGivesOneLineWithTheValuesUnchanged)
{
    SendTelemetry({phtsim::MainVoltageFrame(7222)});
    const std::vector<std::string> first = Tick();
    ASSERT_EQ(first.size(), 1u);
    SendTelemetry({phtsim::TelemetryFrame(phtsim::Bytes{16, 0x11, 0x22, 0x33, 0x44})});
    // The frame was taken although its kind means nothing to the station, so the reader is not
    // left waiting on the hand-off.
    EXPECT_FALSE(FramePending(*Doc()));
    EXPECT_TRUE(NewTelemetry(*Doc()));
    const std::vector<std::string> next = Tick();
    ASSERT_EQ(next.size(), 1u);
    // The clock columns may differ between two ticks, so only the values are compared. The check
    // after it makes sure that these are not two empty strings.
    EXPECT_EQ(Values(next[0]), Values(first[0]));
    EXPECT_NE(Values(next[0]).find("7222, "), std::string::npos);
}

// The window shows a new value only once the tick has asked for a redraw.
TEST_F(TickTest, TheTickRepaintsTheWindowWithTheNewValue)
{
    SendTelemetry({phtsim::MainVoltageFrame(6101)});
    ASSERT_EQ(Tick().size(), 1u);
    // A starting point where window and record agree; without it the difference below could come
    // from an older repaint still to be done.
    ASSERT_TRUE(PumpUntil([] { return ShownView() == FreshDrawing(); }));
    // The new value differs from the last in one digit, enough to make the two pictures unequal.
    SendTelemetry({phtsim::MainVoltageFrame(6102)});
    EXPECT_NE(ShownView(), FreshDrawing()); // not yet redrawn
    ASSERT_EQ(Tick().size(), 1u);
    // The tick asks for the redraw and the event loop may carry it out later, so the picture is
    // polled while events are pumped.
    EXPECT_TRUE(PumpUntil([] { return ShownView() == FreshDrawing(); }));
}
