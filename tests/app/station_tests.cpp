// Edit > Station and View > Passes in the running window: the dialog's
// fields and Fetch now against a local server, OK saving [Station] and
// [Orbit] and the station's sky reaching the Health panel and the passes
// window; the passes window's key and remembered place.
#include "app_fixture.h"

#include "health_panel.h"
#include "history_panes.h"
#include "http_test_server.h"
#include "passes_window.h"
#include "sky_fixture.h"
#include "station_dialog.h"

#include "clock.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

using namespace nobrel::test;
using namespace std::chrono_literals;

namespace {

void WithStationDialog(const std::function<void(CStationDialog&)>& answer)
{
    bool answered = false;
    // Queued before the command because the modal dialog holds ExecuteCommand until it closes.
    QTimer::singleShot(0, [&] {
        auto* dlg = dynamic_cast<CStationDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        answered = true;
        answer(*dlg);
        // Closes a dialog that the answer left open, as the fetch test does, so that the command
        // returns.
        if (dlg->isVisible())
            dlg->reject();
    });
    Frame()->ExecuteCommand(ID_EDIT_STATION);
    EXPECT_TRUE(answered);
}

void SetText(QLineEdit* pEdit, const QString& text)
{
    pEdit->setText(text);
}

// The timer call refreshes the Pass section first, so each call reads current text. An absent
// label gives "(no row)", which fails a comparison with a readable message.
QString PassRow(const char* label)
{
    Frame()->OnTimer(1);
    const QTreeWidget* rows = Frame()->m_pHistoryPanes->Health()->PassList();
    for (int i = 0; i < rows->topLevelItemCount(); ++i)
        if (rows->topLevelItem(i)->text(0) == label)
            return rows->topLevelItem(i)->text(1);
    return QStringLiteral("(no row)");
}

// Writes the test element set to a temporary file and returns its path for use as a source. The
// file is closed when the function returns, so the contents are complete before the dialog reads
// them.
std::string WriteElementsFile()
{
    const std::string path = TempPath("station.tle");
    QFile file(QString::fromStdString(path));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(kTestElements);
    return path;
}

// Adds nothing to AppTest; it only groups these tests under their own name.
class Station : public AppTest {};

} // namespace

// Tries three sources in one dialog: a good answer, a 404, and a local file whose set does not
// match the number entered. Each result replaces the text of the one before.
TEST_F(Station, FetchNowShowsWhatTheServerSentOrWhyItWasRefused)
{
    HttpTestServer server;
    ASSERT_NE(server.Listen(), 0);
    server.SetResponder([](const HttpRequest& request, int) {
        HttpAnswer answer;
        answer.contentType = "text/plain";
        if (request.target == "/missing") {
            answer.status = 404;
            answer.body = "gone";
        } else {
            answer.status = 200;
            answer.body = kTestElements;
        }
        return answer;
    });
    WithStationDialog([&](CStationDialog& dlg) {
        SetText(dlg.m_pNoradId, QString::number(kTestCatalogue));
        SetText(dlg.m_pElements, server.Url("/tle").toString());
        dlg.m_pFetch->click();
        // The button stays disabled during a fetch. The macro runs the event loop while it waits,
        // which the network reply needs in order to arrive.
        QTRY_VERIFY_WITH_TIMEOUT(dlg.m_pFetch->isEnabled(), 10000);
        const QString got = dlg.m_pAnswer->text();
        // The clock is not fixed in this test, so the age in days depends on when it runs; only
        // the text around the number is checked.
        EXPECT_TRUE(got.startsWith("TAVRIK-1 (25544), epoch 2026-12-26 12:00:00Z, ")) << got.toStdString();
        EXPECT_TRUE(got.contains(" days old")) << got.toStdString();

        SetText(dlg.m_pElements, server.Url("/missing").toString());
        dlg.m_pFetch->click();
        QTRY_VERIFY_WITH_TIMEOUT(dlg.m_pFetch->isEnabled(), 10000);
        EXPECT_EQ(dlg.m_pAnswer->text(), "Refused: The server answered 404 Not Found.");

        SetText(dlg.m_pNoradId, "12345"); // the server's set is another satellite's
        SetText(dlg.m_pElements, QString::fromStdString(WriteElementsFile()));
        dlg.m_pFetch->click();
        // No wait is needed: a local file is read within the click.
        EXPECT_TRUE(dlg.m_pAnswer->text().startsWith("Refused: ")) << dlg.m_pAnswer->text().toStdString();
        EXPECT_TRUE(dlg.m_pAnswer->text().contains("12345")) << dlg.m_pAnswer->text().toStdString();
    });
    // Two requests only, because the third fetch read a file.
    EXPECT_EQ(server.Answered().size(), 2u);
}

TEST_F(Station, OkSavesThePlaceAndSourceAndTheWindowsShowTheSky)
{
    const std::string path = WriteElementsFile();
    // A day after the set's epoch, whatever the date: the elements stay young and their passes many.
    nobrel::platform::SetTestClock(static_cast<std::time_t>(TestSky().elements.epochUnix) + 86400, 1);
    WithStationDialog([&](CStationDialog& dlg) {
        // Latitudes end at 90, so 95 must keep the dialog open. The same dialog is then mended and
        // accepted, which shows that a refused OK does not spoil the next one.
        SetText(dlg.m_pLatitude, "95");
        dlg.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        EXPECT_TRUE(dlg.isVisible()) << "a latitude beyond the pole";
        EXPECT_TRUE(dlg.m_pError->text().contains("latitude")) << dlg.m_pError->text().toStdString();
        SetText(dlg.m_pLatitude, QString::number(kTestSite.latitudeDeg));
        SetText(dlg.m_pLongitude, QString::number(kTestSite.longitudeDeg));
        SetText(dlg.m_pAltitude, QString::number(kTestSite.altitudeM));
        SetText(dlg.m_pNoradId, QString::number(kTestCatalogue));
        SetText(dlg.m_pElements, QString::fromStdString(path));
        SetText(dlg.m_pMinElevation, "5");
        SetText(dlg.m_pRefreshHours, "12");
        dlg.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        EXPECT_FALSE(dlg.isVisible());
    });
    AfxGetApp()->GetProfileStore().Flush(); // as the next turn of the event loop would
    // A missing key makes at() throw, which fails the test just as a wrong value does.
    const auto station = SettingsSection("Station");
    EXPECT_EQ(station.at("Latitude"), "48.1");
    EXPECT_EQ(station.at("Longitude"), "11.6");
    EXPECT_EQ(station.at("NoradId"), "25544");
    const auto orbit = SettingsSection("Orbit");
    EXPECT_EQ(orbit.at("Elements"), path);
    EXPECT_EQ(orbit.at("MinElevation"), "5");
    EXPECT_EQ(orbit.at("RefreshHours"), "12");

    // The core's sky, built from them, reaches the Pass section and the passes window.
    EXPECT_EQ(PassRow("Elements"), "TAVRIK-1, epoch 2026-12-26 12:00:00Z, 1.0 days old");
    // A day after the epoch the satellite may be above the station or between passes, so either
    // text is accepted.
    const QString now = PassRow("Now");
    EXPECT_TRUE(now.startsWith("next pass ") || now.startsWith("in pass: ")) << now.toStdString();
    Frame()->ExecuteCommand(ID_VIEW_PASSES);
    nobrel::history::PassesWindow* pPasses = Frame()->m_pHistoryPanes->Passes();
    ASSERT_NE(pPasses, nullptr);
    EXPECT_TRUE(pPasses->isVisible());
    EXPECT_GE(pPasses->Table()->rowCount(), 3);
    pPasses->close();

    // A source that gives nothing: the reason instead.
    WithStationDialog([&](CStationDialog& dlg) {
        // Nothing in this test writes none.tle. OK still accepts the path, and the failure to read
        // it shows up later in the Pass section, with the file's name.
        SetText(dlg.m_pElements, QString::fromStdString(TempPath("none.tle")));
        dlg.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    EXPECT_TRUE(PassRow("Now").startsWith("no elements")) << PassRow("Now").toStdString();
    EXPECT_TRUE(PassRow("Now").contains("none.tle")) << PassRow("Now").toStdString();
    // The test clock applies to the whole process, so the tests that follow need the real one
    // back.
    nobrel::platform::ResetClock();
}

TEST_F(Station, ThePassesWindowReopensWhereItWasLeft)
{
    Frame()->ExecuteCommand(ID_VIEW_PASSES);
    nobrel::history::PassesWindow* pPasses = Frame()->m_pHistoryPanes->Passes();
    ASSERT_NE(pPasses, nullptr);
    // The window must be on the screen before it is moved, or its first placement could override
    // the geometry set below.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pPasses));
    pPasses->setGeometry(QRect(120, 90, 700, 380));
    // Closing is what stores the place. The reads below default to 0, so an entry that was not
    // written fails the comparison with 700 or 380.
    pPasses->close();
    EXPECT_EQ(AfxGetApp()->GetProfileInt("Window", "PassesWidth", 0), 700u);
    EXPECT_EQ(AfxGetApp()->GetProfileInt("Window", "PassesHeight", 0), 380u);
    EXPECT_FALSE(pPasses->Ticking()) << "no refresh while closed";
}
