// The recent-file list: at most four entries, most recent first, kept in the
// profile store at exit and read back by the next run.
#include "test_classes.h"

#include <QSettings>

#include <gtest/gtest.h>

namespace nobrel::test {
namespace {

std::vector<CString> List(const CWinApp& app)
{
    std::vector<CString> names;
    for (int i = 0; i < app.GetRecentFileCount(); ++i)
        names.push_back(app.GetRecentFile(i));
    return names;
}

TEST(RecentFilesTest, KeepsFourMostRecentFirstAndPersistsThroughTheProfileStore)
{
    ClearTestSettings();
    CString settingsFile;
    {
        TestApp app;
        app.Register();
        EXPECT_EQ(app.GetRecentFileCount(), 0);
        for (const char* name : {"/d/1.raw", "/d/2.raw", "/d/3.raw", "/d/2.raw", "/d/4.raw", "/d/5.raw"})
            app.AddToRecentFileList(name);
        EXPECT_EQ(List(app), (std::vector<CString>{"/d/5.raw", "/d/4.raw", "/d/2.raw", "/d/3.raw"}));
        EXPECT_EQ(app.ExitInstance(), 0);
        settingsFile = app.GetProfileStore().GetFileName();
    }
    QSettings stored(QString::fromStdString(settingsFile.str()), QSettings::IniFormat);
    EXPECT_EQ(stored.value("Recent File List/File1").toString(), QStringLiteral("/d/5.raw"));
    EXPECT_EQ(stored.value("Recent File List/File4").toString(), QStringLiteral("/d/3.raw"));
    EXPECT_FALSE(stored.contains("Recent File List/File5"));

    TestApp next;
    next.Register(); // loads the list before the key is set, as the station does
    EXPECT_EQ(List(next), (std::vector<CString>{"/d/5.raw", "/d/4.raw", "/d/2.raw", "/d/3.raw"}));
}

TEST(RecentFilesTest, ShorterListRemovesStaleEntriesAndNoListMeansNoneKept)
{
    ClearTestSettings();
    {
        TestApp app;
        app.Register();
        for (const char* name : {"/d/1.raw", "/d/2.raw", "/d/3.raw"})
            app.AddToRecentFileList(name);
        app.ExitInstance();
    }
    {
        TestApp app;
        app.LoadStdProfileSettings(1);
        app.SetRegistryKey("NobrelFrameworkTest");
        EXPECT_EQ(List(app), std::vector<CString>{"/d/3.raw"});
        app.ExitInstance();
    }
    TestApp app;
    app.SetRegistryKey("NobrelFrameworkTest"); // no LoadStdProfileSettings: no list
    app.AddToRecentFileList("/d/9.raw");
    EXPECT_EQ(app.GetRecentFileCount(), 0);
    EXPECT_EQ(app.GetProfileString("Recent File List", "File2", "none"), "none");
}

} // namespace
} // namespace nobrel::test
