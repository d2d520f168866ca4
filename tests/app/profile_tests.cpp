// The user profile: the reminder, the dialog and its integer check.
#include "app_fixture.h"

#include "time_zone.h"
#include "user_profile_dlg.h"

#include <QDialog>
#include <QLabel>

using namespace nobrel::test;

namespace {

// Fixture for the User Profile tests. SetUp has every question box answered with IDYES, so an
// unusual offset does not hold up a test that is about something else. TearDown puts the shared
// view's callsign and offset back, because the tests read and change the members of that one view;
// it leaves the stored profile entries alone.
class Profile : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        m_boxes.AnswerQuestions(IDYES); // an offset other than this computer's is kept
    }
    void TearDown() override
    {
        View()->m_strCallSign = "<Unknown>";
        View()->m_nUtcOffset = 0;
    }
};

} // namespace

// The match is exact and case-sensitive: a missing entry counts as the default, while "<unknown>"
// and an empty string count as filled in.
TEST_F(Profile, ReminderOnlyForExactlyTheDefaultCallsign)
{
    struct Case {
        const char* stored; // null: no entry
        bool reminded;
    };
    for (const Case& c : {Case{nullptr, true}, Case{"<Unknown>", true}, Case{"<unknown>", false}, Case{"", false},
                          Case{"N0CALL", false}}) {
        // A null value removes the entry, as in MFC, so the first case runs with no entry at all,
        // which differs from the stored empty string.
        if (c.stored)
            AfxGetApp()->WriteProfileString("User", "CallSign", c.stored);
        else
            AfxGetApp()->WriteProfileString("User", "CallSign", nullptr);
        m_boxes.Clear();
        // A second view, apart from View(): constructing it reads the profile and raises the
        // reminder, so the boxes must be cleared before this line.
        CNobrelView view;
        const std::vector<ShownBox> reminder = {
            {"Please take a moment to fill in your Callsign and UTC Offset.\nChoose Edit | User Profile.",
             "Please Enter User Data", MB_ICONEXCLAMATION, false}};
        // The whole list is compared, so a wrong caption or icon, or one box too many, fails as
        // well.
        EXPECT_EQ(m_boxes.Shown(), c.reminded ? reminder : std::vector<ShownBox>{}) << (c.stored ? c.stored : "none");
    }
}

TEST_F(Profile, OkWritesBothAndTheOffsetComesBackSigned)
{
    {
        // The handler must be in place before the command, which runs it while the dialog is open.
        // The inner scope removes it before the next handler is set.
        DialogAnswers answers([](CDialog& dlg) {
            EXPECT_EQ(Text(dlg, IDC_CALLSIGN), "<Unknown>");
            EXPECT_EQ(Text(dlg, IDC_UTC_OFFSET), "0");
            Type(dlg, IDC_CALLSIGN, "DL1ABC, portable");
            Type(dlg, IDC_UTC_OFFSET, "-5");
            nobrel::platform::ClickButton(dlg, IDOK);
            return INT_PTR{IDOK};
        });
        Frame()->ExecuteCommand(ID_EDIT_USERPROFILE);
    }
    EXPECT_EQ(View()->m_strCallSign, "DL1ABC, portable");
    EXPECT_EQ(View()->m_nUtcOffset, -5);
    EXPECT_EQ(AfxGetApp()->GetProfileString("User", "CallSign", ""), "DL1ABC, portable");
    // GetProfileInt returns an unsigned value: -5 arrives as 4294967291, and the cast turns it
    // back into -5.
    EXPECT_EQ(static_cast<int>(AfxGetApp()->GetProfileInt("User", "UTCOffset", 0)), -5);
    DialogAnswers answers([](CDialog& dlg) {
        EXPECT_EQ(Text(dlg, IDC_UTC_OFFSET), "-5");
        nobrel::platform::ClickButton(dlg, IDCANCEL);
        return INT_PTR{IDCANCEL};
    });
    Frame()->ExecuteCommand(ID_EDIT_USERPROFILE);
}

// Each label's line of text sits on the middle of its field, give or take a pixel.
TEST_F(Profile, LabelsAreInLineWithTheirFields)
{
    DialogAnswers answers([](CDialog& dlg) {
        QWidget* pDialog = dlg.GetWidget();
        for (const auto& [label, nField] : {std::pair{"Callsign:", IDC_CALLSIGN}, {"UTC Offset:", IDC_UTC_OFFSET}}) {
            const QLabel* pLabel = nullptr;
            for (const QLabel* p : pDialog->findChildren<QLabel*>())
                if (p->text() == QLatin1String(label))
                    pLabel = p;
            const QWidget* pField = dlg.GetDlgItem(nField)->GetWidget();
            EXPECT_TRUE(pLabel && pField) << label;
            // EXPECT_TRUE does not stop the handler, and ASSERT_TRUE cannot be used in a lambda
            // that returns a value, so null pointers are skipped here.
            if (!pLabel || !pField)
                continue;
            // The text is taken to start at the label's top edge. With a top of 20 and a font
            // height of 16 its middle is 28, so a field centred on 27, 28 or 29 passes.
            const int textMiddle = pLabel->geometry().top() + pLabel->fontMetrics().height() / 2;
            EXPECT_LE(std::abs(textMiddle - pField->geometry().center().y()), 1) << label;
            EXPECT_LT(pLabel->geometry().right(), pField->geometry().left()) << label;
        }
        nobrel::platform::ClickButton(dlg, IDCANCEL);
        return INT_PTR{IDCANCEL};
    });
    Frame()->ExecuteCommand(ID_EDIT_USERPROFILE);
}

TEST_F(Profile, CancelChangesNothing)
{
    // The store and the view both hold KEEP beforehand, so a change to either one would show.
    AfxGetApp()->WriteProfileString("User", "CallSign", "KEEP");
    View()->m_strCallSign = "KEEP";
    DialogAnswers answers([](CDialog& dlg) {
        Type(dlg, IDC_CALLSIGN, "CHANGED");
        Type(dlg, IDC_UTC_OFFSET, "3");
        nobrel::platform::ClickButton(dlg, IDCANCEL);
        return INT_PTR{IDCANCEL};
    });
    Frame()->ExecuteCommand(ID_EDIT_USERPROFILE);
    EXPECT_EQ(View()->m_strCallSign, "KEEP");
    EXPECT_EQ(View()->m_nUtcOffset, 0);
    EXPECT_EQ(AfxGetApp()->GetProfileString("User", "CallSign", ""), "KEEP");
}

TEST_F(Profile, LetterInTheOffsetBlocksOkUntilCorrected)
{
    DialogAnswers answers([this](CDialog& dlg) {
        Type(dlg, IDC_CALLSIGN, "N0CALL");
        Type(dlg, IDC_UTC_OFFSET, "5x");
        nobrel::platform::ClickButton(dlg, IDOK);
        EXPECT_FALSE(dlg.IsEnded());
        // One box only: "5x" fails the integer check before any question about the offset is
        // asked. The count is not checked after the second OK, where 7 may raise that question.
        EXPECT_EQ(m_boxes.Count(), 1u);
        // The field that has (or, once the window is active, gets) the focus.
        EXPECT_EQ(dlg.GetDialog()->focusWidget(), dlg.GetDlgItem(IDC_UTC_OFFSET)->GetWidget());
        EXPECT_EQ(View()->m_strCallSign, "<Unknown>"); // nothing copied yet
        Type(dlg, IDC_UTC_OFFSET, "7");
        nobrel::platform::ClickButton(dlg, IDOK);
        EXPECT_TRUE(dlg.IsEnded());
        return INT_PTR{IDOK};
    });
    Frame()->ExecuteCommand(ID_EDIT_USERPROFILE);
    EXPECT_EQ(View()->m_strCallSign, "N0CALL");
    EXPECT_EQ(View()->m_nUtcOffset, 7);
}

// On a computer whose local time is UTC+1: the offset that gives UTC is -1.
TEST_F(Profile, TheComputersOffsetIsTheDefaultAndAnotherIsAskedAbout)
{
    // POSIX zone strings count hours west of Greenwich as positive, so "XST-1" is a local time of
    // UTC+1.
    const TimeZone zone("XST-1");
    AfxGetApp()->WriteProfileString("User", "UTCOffset", nullptr);
    {
        CNobrelView view;
        EXPECT_EQ(view.m_nUtcOffset, -1);
    }
    // The main view was built before the zone changed, so it is given the computer's offset by
    // hand.
    View()->m_nUtcOffset = -1;
    m_boxes.Clear();
    DialogAnswers answers([this](CDialog& dlg) {
        EXPECT_EQ(Text(dlg, IDC_UTC_OFFSET), "-1");
        EXPECT_EQ(Text(dlg, IDC_UTC_HINT), "This computer: local time is UTC+1 now, so -1");
        Type(dlg, IDC_UTC_OFFSET, "1");
        // Answering No must leave the dialog open with the offset field focused; the same value
        // then passes once the answer is Yes.
        m_boxes.AnswerQuestions(IDNO);
        nobrel::platform::ClickButton(dlg, IDOK);
        EXPECT_FALSE(dlg.IsEnded());
        EXPECT_EQ(dlg.GetDialog()->focusWidget(), dlg.GetDlgItem(IDC_UTC_OFFSET)->GetWidget());
        m_boxes.AnswerQuestions(IDYES);
        nobrel::platform::ClickButton(dlg, IDOK);
        EXPECT_TRUE(dlg.IsEnded());
        return INT_PTR{IDOK};
    });
    Frame()->ExecuteCommand(ID_EDIT_USERPROFILE);
    // The hours are the distance between the two offsets: 1 - (-1) = 2.
    const ShownBox question{"Log hours will differ from UTC by 2 hours. Keep 1?", "User Profile", MB_ICONQUESTION,
                            false};
    EXPECT_EQ(m_boxes.Shown(), std::vector<ShownBox>({question, question})); // once for each OK
    EXPECT_EQ(View()->m_nUtcOffset, 1);
    EXPECT_EQ(static_cast<int>(AfxGetApp()->GetProfileInt("User", "UTCOffset", 0)), 1);

    // The computer's own offset is taken without a question.
    m_boxes.Clear();
    // Set while the earlier handler still exists; the newer one answers the next dialog.
    DialogAnswers same([](CDialog& dlg) {
        Type(dlg, IDC_UTC_OFFSET, "-1");
        nobrel::platform::ClickButton(dlg, IDOK);
        return INT_PTR{dlg.GetResult()};
    });
    Frame()->ExecuteCommand(ID_EDIT_USERPROFILE);
    EXPECT_EQ(m_boxes.Count(), 0u);
    EXPECT_EQ(View()->m_nUtcOffset, -1);
}

TEST(ProfileQuestion, SaysTheHoursApart)
{
    EXPECT_EQ(OffsetQuestion(-5, 0), "Log hours will differ from UTC by 5 hours. Keep -5?");
    EXPECT_EQ(OffsetQuestion(0, -1), "Log hours will differ from UTC by 1 hour. Keep 0?");
    // The distance, 14 + 2147483648 = 2147483662, is beyond a 32-bit int, so the subtraction needs
    // a wider type. The lowest int is written as -2147483647 - 1 because 2147483648 alone does not
    // fit an int.
    EXPECT_EQ(OffsetQuestion(-2147483647 - 1, 14),
              "Log hours will differ from UTC by 2147483662 hours. Keep -2147483648?");
}
