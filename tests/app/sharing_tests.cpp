// Edit > Sharing in the running window: its fields, the test frame and the
// server's answer, OK restarting the sender so that the station's frames
// reach the server and the Health panel counts them, Cancel and a wrong
// field changing nothing.
#include "app_fixture.h"

#include "health_panel.h"
#include "history_panes.h"
#include "http_test_server.h"
#include "settings_file.h"
#include "sharing_dialog.h"
#include "sharing_settings.h"

#include "phtsim/frames.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

using namespace nobrel::test;
using nobrel::sharing::SharingSettings;
using namespace std::chrono_literals;

namespace {

// Runs answer on the Sharing dialog once it is open, while the command runs.
void WithSharingDialog(const std::function<void(CSharingDialog&)>& answer)
{
    bool answered = false;
    // ExecuteCommand does not return while the modal dialog is open, so the answer is queued first
    // and runs from the dialog's own event loop.
    QTimer::singleShot(0, [&] {
        auto* dlg = dynamic_cast<CSharingDialog*>(QApplication::activeModalWidget());
        // A failed ASSERT leaves only this lambda; answered then stays false and the check after
        // the command fails too.
        ASSERT_NE(dlg, nullptr);
        answered = true;
        answer(*dlg);
        // An answer may return without pressing OK or Cancel. Closing the dialog here lets
        // ExecuteCommand return instead of blocking the test run.
        if (dlg->isVisible())
            dlg->reject();
    });
    Frame()->ExecuteCommand(ID_EDIT_SHARING);
    EXPECT_TRUE(answered);
}

void Click(CSharingDialog& dlg, QDialogButtonBox::StandardButton which)
{
    dlg.findChild<QDialogButtonBox*>()->button(which)->click();
}

// Refreshes the panel, then looks for the label in the first column and returns the second. A
// missing label gives "(no row)", which tests also use to show that sharing is off.
std::string HealthRow(const char* label)
{
    Frame()->OnTimer(1); // the frame's once-a-second look at the line
    const QTreeWidget* rows = Frame()->m_pHistoryPanes->Health()->LinkList();
    for (int i = 0; i < rows->topLevelItemCount(); ++i)
        if (rows->topLevelItem(i)->text(0) == label)
            return rows->topLevelItem(i)->text(1).toStdString();
    return "(no row)";
}

// Gives each test its own local HTTP server and a known callsign. Nothing is shared until a test
// presses OK with the box ticked.
class SharingDialog : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        ASSERT_NE(m_server.Listen(), 0);
        AfxGetApp()->WriteProfileString("User", "CallSign", "DL0ABC");
    }
    void TearDown() override
    {
        // The sharing object belongs to the application and outlives the test, while m_server is
        // destroyed after TearDown. Applying default settings keeps a sender from running on with
        // this test's settings.
        theApp.m_sharing.Apply(SharingSettings{});
        AfxGetApp()->WriteProfileString("User", "CallSign", "<Unknown>");
    }
    // Fills in a set of values that passes the checks, aimed at m_server. It presses no button, so
    // a caller can still spoil one field or use the test button before OK.
    void Fill(CSharingDialog& dlg) const
    {
        dlg.m_pEnabled->setChecked(true);
        dlg.m_pUrl->setText(m_server.Url().toString());
        dlg.m_pNoradId->setText("99999");
        dlg.m_pLatitude->setText("52.52");
        dlg.m_pLongitude->setText("13.405");
        dlg.m_pAltitude->setText("34");
    }

    HttpTestServer m_server;
};

// The server's answers are counted through the whole test: index 0 is the test frame, 1 and 2 are
// the first two station frames, and the fourth answer comes after the restart.
TEST_F(SharingDialog, TestFrameShowsTheAnswerAndOkStartsSharingTheStationsFrames)
{
    WithSharingDialog([&](CSharingDialog& dlg) {
        EXPECT_FALSE(dlg.m_pEnabled->isChecked());
        EXPECT_EQ(dlg.m_pCallsign->text(), "DL0ABC");
        EXPECT_TRUE(dlg.m_pCallsign->isReadOnly());
        Fill(dlg);
        // Worked out from the fields as typed. Longitude 13.405 + 180 = 193.405 gives J (9 x 20),
        // 6 (6 x 2) and q (1.405 x 12 = 16.86); latitude 52.52 + 90 = 142.52 gives O (14 x 10), 2
        // and m (0.52 x 24 = 12.48).
        EXPECT_EQ(dlg.m_pLocator->text(), "locator JO62qm");
        EXPECT_EQ(dlg.m_pLongitude->width(), dlg.m_pLatitude->width());
        EXPECT_FALSE(dlg.m_pNote->isVisible());
        // The test frame goes out before OK, so it is sent with what the fields hold and not with
        // saved settings.
        dlg.m_pTest->click();
        EXPECT_TRUE(PumpUntil([&] { return dlg.m_pAnswer->text().contains("201"); }, 10s))
            << dlg.m_pAnswer->text().toStdString();
        EXPECT_EQ(dlg.m_pAnswer->text(), "The server answered: 201 Created");
        Click(dlg, QDialogButtonBox::Ok);
    });
    ASSERT_EQ(m_server.Answered().size(), 1u);
    EXPECT_EQ(m_server.Answered()[0].Field("frame"), "050000");
    EXPECT_EQ(m_server.Answered()[0].Field("source"), "DL0ABC");
    const SharingSettings saved = CStationSharing::ReadSettings(AfxGetApp()->GetProfileStore());
    EXPECT_EQ(saved, (SharingSettings{true, m_server.Url().toString(), {99999, 52.52, 13.405, 34}}));
    // The place is the whole station's: in [Station], none left in [Sharing].
    AfxGetApp()->GetProfileStore().Flush();
    const std::map<std::string, std::string> station = nobrel::test::SettingsSection("Station");
    EXPECT_EQ(station.at("NoradId"), "99999");
    EXPECT_EQ(station.at("Latitude"), "52.52");
    EXPECT_EQ(nobrel::test::SettingsSection("Sharing").count("Latitude"), 0u);

    SendTelemetry({phtsim::MainVoltageFrame(7111), phtsim::MainCurrentFrame(222)});
    // The sender's count is 2 although the server has answered three times: the test frame is not
    // part of it.
    ASSERT_TRUE(PumpUntil([&] { return theApp.m_sharing.Status().sent == 2; }, 10s));
    const phtsim::Bytes current = phtsim::MainCurrentFrame(222);
    // The frame travels as upper-case hexadecimal text, two digits for each byte.
    EXPECT_EQ(m_server.Answered()[2].Field("frame").toLatin1(),
              QByteArray(reinterpret_cast<const char*>(current.data()), qsizetype(current.size())).toHex().toUpper());
    EXPECT_EQ(HealthRow("Sharing"), "on");
    EXPECT_EQ(HealthRow("Frames queued"), "0");
    EXPECT_EQ(HealthRow("Frames sent"), "2");
    EXPECT_EQ(HealthRow("Frames rejected"), "0");
    EXPECT_EQ(HealthRow("Last answer"), "201 Created");
    // The time changes from run to run, so only its length of eight characters is checked.
    EXPECT_EQ(HealthRow("Last answer (UTC)").size(), std::string("03:14:05").size());

    // OK again restarts the sender; the counts go on from where they were.
    WithSharingDialog([](CSharingDialog& dlg) { Click(dlg, QDialogButtonBox::Ok); });
    SendTelemetry({phtsim::MainVoltageFrame(7112)});
    // One test frame and three station frames make four answers.
    ASSERT_TRUE(PumpUntil([&] { return m_server.Answered().size() == 4; }, 10s));
    // The server can have answered before the sender has counted the answer, so the row gets a
    // wait of its own. 2 from before the restart and 1 after it make 3.
    EXPECT_TRUE(PumpUntil([] { return HealthRow("Frames sent") == "3"; }, 5s)) << HealthRow("Frames sent");
}

TEST_F(SharingDialog, AWrongFieldKeepsItOpenAndCancelChangesNothing)
{
    // The stored address is not m_server's, so a test that wrongly sent with the filled-in fields
    // would show in the server's count. The absent altitude must appear as an empty field, not as
    // 0.
    const SharingSettings before{false, "http://127.0.0.1:1/keep", {12345, 1.5, 2.5, std::nullopt}};
    CStationSharing::WriteSettings(theApp.GetProfileStore(), before);
    WithSharingDialog([&](CSharingDialog& dlg) {
        EXPECT_EQ(dlg.m_pUrl->text(), "http://127.0.0.1:1/keep");
        EXPECT_EQ(dlg.m_pAltitude->text(), "");
        Fill(dlg);
        struct Case {
            QLineEdit* field;
            const char* text;
            const char* says;
        };
        for (const Case& c : {Case{dlg.m_pLatitude, "91", "latitude"}, Case{dlg.m_pLongitude, "13,4", "longitude"},
                              Case{dlg.m_pNoradId, "0", "NORAD id"}, Case{dlg.m_pUrl, "ftp://x/", "http"},
                              Case{dlg.m_pUrl, "", "No server address"}}) {
            // Each case spoils one field and then restores it, so a message can only come from
            // that field.
            const QString good = c.field->text();
            c.field->setText(c.text);
            Click(dlg, QDialogButtonBox::Ok);
            EXPECT_TRUE(dlg.isVisible()) << c.text;
            EXPECT_TRUE(dlg.m_pError->text().contains(c.says)) << dlg.m_pError->text().toStdString();
            c.field->setText(good);
            // The message goes as soon as the text is mended, without another OK.
            EXPECT_EQ(dlg.m_pError->text(), "") << "mended, the fault goes: " << c.text;
        }
        // The message follows the field as it changes, to the next fault too.
        dlg.m_pUrl->setText("");
        // OK brings up the message for the empty address first; only then can the edit to "h" show
        // it changing to the next fault.
        Click(dlg, QDialogButtonBox::Ok);
        dlg.m_pUrl->setText("h");
        EXPECT_TRUE(dlg.m_pError->text().contains("no http:// or https://")) << dlg.m_pError->text().toStdString();
        dlg.m_pUrl->setText("http://127.0.0.1:1/keep");
        EXPECT_EQ(dlg.m_pError->text(), "");
        // The test button says the same, and sends nothing.
        dlg.m_pLatitude->setText("north");
        dlg.m_pTest->click();
        EXPECT_TRUE(dlg.m_pError->text().contains("latitude"));
        // With no readable latitude there is no locator, so the earlier one must not stay on show.
        EXPECT_EQ(dlg.m_pLocator->text(), "");
        Click(dlg, QDialogButtonBox::Cancel);
    });
    EXPECT_EQ(CStationSharing::ReadSettings(AfxGetApp()->GetProfileStore()), before);
    EXPECT_FALSE(theApp.m_sharing.Status().running);
    EXPECT_EQ(HealthRow("Sharing"), "(no row)");
    EXPECT_EQ(m_server.Received(), 0);
}

TEST_F(SharingDialog, AnEnabledNotUnderstoodIsSaidAndAnEndlessAnswerEndsTheTest)
{
    AfxGetApp()->WriteProfileString("Sharing", "Enabled", "maybe");
    m_server.SetResponder([](const HttpRequest&, int) { return HttpAnswer{201, {}, 0ms, 0ms, true}; });
    WithSharingDialog([&](CSharingDialog& dlg) {
        EXPECT_TRUE(dlg.m_pNote->isVisible());
        EXPECT_EQ(dlg.m_pNote->text(),
                  "Enabled=maybe in [Sharing] is not understood (1, true, yes or on shares): sharing is off.");
        EXPECT_FALSE(dlg.m_pEnabled->isChecked());
        Fill(dlg);
        dlg.m_pTest->click();
        // The button is enabled again only when the test is over, so this wait proves that an
        // answer without end is cut off. The dialog is left open here and WithSharingDialog closes
        // it.
        EXPECT_TRUE(PumpUntil([&] { return dlg.m_pTest->isEnabled(); }, 10s));
        EXPECT_EQ(dlg.m_pAnswer->text(), "The server answered: 201 Created (answer cut at 64 KiB)");
    });
}

TEST_F(SharingDialog, ACallsignAServerWouldRefuseIsSaidAndOkTellsWhySharingDidNotStart)
{
    // One character over the limit of 45 named in the message.
    const std::string longCall(46, 'D');
    AfxGetApp()->WriteProfileString("User", "CallSign", longCall.c_str());
    const std::string why = "The callsign is 46 characters long; a telemetry server takes at most 45.";
    MessageBoxes boxes;
    WithSharingDialog([&](CSharingDialog& dlg) {
        EXPECT_EQ(dlg.m_pNote->text().toStdString(), why);
        EXPECT_TRUE(dlg.m_pNote->isVisible());
        Fill(dlg);
        dlg.m_pTest->click();
        // Checked straight after the click with no wait: the callsign is refused before any
        // request is made.
        EXPECT_EQ(dlg.m_pAnswer->text().toStdString(), why);
        Click(dlg, QDialogButtonBox::Ok);
    });
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_TRUE(boxes.Shown().front().text.find(why) != std::string::npos) << boxes.Shown().front().text;
    // The settings were saved as enabled but the sender did not start, so the row reads "stopped"
    // instead of being absent as it is when sharing is off.
    EXPECT_EQ(HealthRow("Sharing"), "stopped");
    EXPECT_EQ(HealthRow("Sharing problem"), why);
    EXPECT_EQ(m_server.Received(), 0);
}

TEST_F(SharingDialog, TheTestFrameTellsAServerThatDoesNotAnswer)
{
    m_server.Close();
    WithSharingDialog([&](CSharingDialog& dlg) {
        Fill(dlg);
        dlg.m_pTest->click();
        // The button is disabled while the request is under way; otherwise the wait below would
        // end at once.
        EXPECT_FALSE(dlg.m_pTest->isEnabled());
        EXPECT_TRUE(PumpUntil([&] { return dlg.m_pTest->isEnabled(); }, 10s));
        EXPECT_EQ(dlg.m_pAnswer->text(), "No answer: Connection refused");
    });
}

} // namespace
