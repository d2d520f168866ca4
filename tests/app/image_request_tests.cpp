// The image request command: the count on board, the number, the outcome.
#include "app_fixture.h"

#include "clock.h"
#include "image_request_dlg.h"

#include "phtsim/image_store.h"

using namespace nobrel::test;

namespace {

class ImageRequest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        Pht().SetImages(phtsim::ImageStore::Generated(3));
        m_nSavedCount = Inside(*Doc()).m_telemetry.nImagesAvailable;
    }
    void TearDown() override
    {
        nobrel::platform::ResetClock();
        Inside(*Doc()).m_telemetry.nImagesAvailable = m_nSavedCount;
    }
    // Runs the command; the request dialog gets the number typed.
    static int Request(const char* number, int* pDialogs = nullptr)
    {
        int nDialogs = 0;
        DialogAnswers answers([&](CDialog& dlg) {
            ++nDialogs;
            EXPECT_EQ(Text(dlg, IDC_IMAGE_NUMBER), "0");
            Type(dlg, IDC_IMAGE_NUMBER, number);
            nobrel::platform::ClickButton(dlg, IDOK);
            if (!dlg.IsEnded())
                nobrel::platform::ClickButton(dlg, IDCANCEL);
            return INT_PTR{dlg.GetResult()};
        });
        Frame()->ExecuteCommand(ID_IMAGE_REQUEST);
        if (pDialogs)
            *pDialogs = nDialogs;
        return nDialogs;
    }
    std::int32_t m_nSavedCount = 0;
};

} // namespace

TEST_F(ImageRequest, NoImagesReportedMeansNoDialog)
{
    Inside(*Doc()).m_telemetry.nImagesAvailable = 0;
    EXPECT_EQ(Request("0"), 0);
    EXPECT_EQ(m_boxes.Shown(), std::vector<ShownBox>({{"No Images to Download", "No Image", MB_ICONERROR, false}}));
}

TEST_F(ImageRequest, NumbersOutsideTheRangeOrTheCountAreRefused)
{
    Inside(*Doc()).m_telemetry.nImagesAvailable = 3;
    struct Case {
        const char* number;
        std::vector<std::string> captions;
    };
    // The range check's message carries the application's name as its caption.
    for (const Case& c :
         {Case{"3", {"Invalid Image"}}, Case{"255", {"Nobrel"}}, Case{"-1", {"Nobrel"}}, Case{"x", {"Nobrel"}}}) {
        m_boxes.Clear();
        Pht().ClearReceived();
        Request(c.number);
        EXPECT_EQ(m_boxes.Captions(), c.captions) << c.number;
        EXPECT_TRUE(Pht().Received().empty()) << c.number;
    }
}

TEST_F(ImageRequest, CancelSendsNothing)
{
    Inside(*Doc()).m_telemetry.nImagesAvailable = 3;
    Pht().ClearReceived();
    DialogAnswers answers([](CDialog& dlg) {
        nobrel::platform::ClickButton(dlg, IDCANCEL);
        return INT_PTR{IDCANCEL};
    });
    Frame()->ExecuteCommand(ID_IMAGE_REQUEST);
    EXPECT_TRUE(Pht().Received().empty());
    EXPECT_EQ(m_boxes.Count(), 0u);
}

TEST_F(ImageRequest, WholeImageThroughTheMenu)
{
    SendTelemetry({phtsim::ImagesAvailableFrame(3)});
    ASSERT_EQ(Inside(*Doc()).m_telemetry.nImagesAvailable, 3);
    nobrel::platform::SetTestClock(2'000'000'000, 20.0);
    const std::string path = TempPath("menu.raw");
    FileAnswers files([&](CFileDialog& dlg) {
        dlg.SetResultPath(path.c_str());
        return INT_PTR{IDOK};
    });
    Pht().ClearReceived();
    Request("2");
    const phtsim::Bytes source = Pht().ImageBytes(2);
    EXPECT_TRUE(ReadFile(path) == std::string(source.begin(), source.end())); // not printed: 371,712 bytes
    EXPECT_EQ(m_boxes.Shown(), std::vector<ShownBox>({{"Image Retrieved. See Please.RAW", "Image Retrieved",
                                                       MB_ICONINFORMATION, false}}));
    EXPECT_TRUE(Frame()->IsWindowEnabled());
}

TEST_F(ImageRequest, CancelledFileChoiceIsNoImage)
{
    Inside(*Doc()).m_telemetry.nImagesAvailable = 3;
    nobrel::platform::SetTestClock(2'000'000'000, 20.0);
    FileAnswers files([](CFileDialog&) { return INT_PTR{IDCANCEL}; });
    Request("1");
    EXPECT_EQ(m_boxes.Shown(), std::vector<ShownBox>({{"No Image Was Transferred.", "No Image", MB_ICONERROR, false}}));
}
