// File > Save and Save As: the document holds nothing, so it is written only
// where nothing can be lost.
#include "app_fixture.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace nobrel::test;

namespace {

class Save : public AppTest {
protected:
    // Runs a File command with its file dialog answered with path; how many dialogs it showed.
    static int Run(UINT nID, const std::string& path)
    {
        int nDialogs = 0;
        FileAnswers files([&](CFileDialog& dlg) {
            ++nDialogs;
            dlg.SetResultPath(path.c_str());
            return INT_PTR{IDOK};
        });
        Frame()->ExecuteCommand(nID);
        return nDialogs;
    }
    // File > Save of a document that has a name: no dialog.
    static void SaveAgain() { EXPECT_EQ(Run(ID_FILE_SAVE, TempPath("unasked.nob")), 0); }
    // The box that refuses to write over path, and nothing else, was shown.
    void ExpectRefused(const std::string& path)
    {
        ASSERT_EQ(m_boxes.Count(), 1u) << path;
        const ShownBox box = m_boxes.Shown()[0];
        EXPECT_EQ(box.caption, "File Not Saved");
        EXPECT_EQ(box.icon, UINT{MB_ICONEXCLAMATION});
        EXPECT_NE(box.text.find(path), std::string::npos) << box.text;
        m_boxes.Clear();
    }
};

void WriteFile(const std::string& path, const std::string& bytes)
{
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

} // namespace

TEST_F(Save, NeverWritesOverAFileThatHoldsData)
{
    SendTelemetry({phtsim::KorvexBootFrame(4)});
    const std::string log = Inside(*Doc()).m_strLogFile.str();
    ASSERT_TRUE(PumpUntil([&] { return !ReadFile(log).empty(); })) << "no log line in " << log;
    std::string image(512, '\0');
    for (std::size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<char>(i * 7);
    WriteFile(TempPath("held.raw"), image);
    WriteFile(TempPath("notes.txt"), "73 de N0CALL\n");

    for (const std::string& path : {log, TempPath("held.raw"), TempPath("notes.txt")}) {
        const std::string before = ReadFile(path);
        Run(ID_FILE_SAVE_AS, path);
        ExpectRefused(path);
        EXPECT_TRUE(ReadFile(path) == before) << path;

        Run(ID_FILE_OPEN, path); // the document now has this name
        SaveAgain();
        ExpectRefused(path);
        EXPECT_TRUE(ReadFile(path) == before) << path;
    }
}

TEST_F(Save, ANewOrEmptyFileStillGetsTheEmptyDocument)
{
    const std::string fresh = TempPath("fresh.nob");
    QFile::remove(QString::fromStdString(fresh));
    Run(ID_FILE_SAVE_AS, fresh);
    EXPECT_TRUE(QFile::exists(QString::fromStdString(fresh)));
    EXPECT_EQ(QFile(QString::fromStdString(fresh)).size(), 0);
    SaveAgain(); // once more onto the same, now empty, file
    EXPECT_EQ(QFile(QString::fromStdString(fresh)).size(), 0);
    EXPECT_EQ(m_boxes.Count(), 0u);
}

// Opening a pipe for writing waits for a reader: the window would hang.
TEST_F(Save, RefusesAPipeWithoutWaitingOnIt)
{
    const std::string fifo = TempPath("pipe.nob");
    ::unlink(fifo.c_str());
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A reader of our own, so that a save that does open the pipe fails
    // this test instead of hanging it.
    const int nReader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(nReader, 0);
    Run(ID_FILE_SAVE_AS, fifo);
    ExpectRefused(fifo);
    ::close(nReader);
    ::unlink(fifo.c_str());
}
