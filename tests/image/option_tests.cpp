// nobrel --export-png and --view as a script or a person runs them: the built
// program, its own settings folder, no display for the export.
#include "station_process.h"

#include "block_map.h"
#include "hostile_images.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <csignal>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace e2e;
using namespace nobrel::image;

namespace {

// Drives the built program from outside and judges it by exit code, output streams and the files
// it leaves. SetUp fills a home folder with a raw download that lacks one block and with the block
// map that tells where the gap is. Exports and refusals go through Run, which returns after the
// program's end. The tests that need an open viewer start the program themselves, wait for a sign
// that it got there, then send a signal and wait for the exit code.
class ImageOptions : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The settings folder has to be there before a test writes Nobrel.conf into it, because
        // Write creates a file but no folder.
        QDir().mkpath(QString::fromStdString(m_home.Path("TAVRIK-1")));
        // Block 4 lost: the file holds the others, the map says where they go.
        QByteArray map = QByteArray(kMapMagic) + "\nimage 2\nutc 2026-12-22T03:14:05Z\ncallsign DL1ABC\n";
        int nCycle = 0;
        for (int b = 0; b < kImageBlocks; ++b) {
            // Block 4 is given two failed cycles, 4 and 5, so from there on cycle and block
            // numbers differ: block 5 is stored by cycle 6.
            for (int n = 0; n < (b == 4 ? 2 : 1); ++n)
                map += FormatMapLine({nCycle++, b, b == 4 ? CycleOutcome::BadCheck : CycleOutcome::Stored});
            // Bytes are appended without a hole for block 4, so block 5 begins at offset 1024 of
            // the file although its place in the image is 1280.
            for (int i = 0; b != 4 && i < kBlockBytes; ++i)
                m_file.append(static_cast<char>((b + i) % 256));
        }
        Write("pass.raw", m_file);
        Write("pass.raw.blocks", map);
    }
    void Write(const std::string& name, const QByteArray& bytes) const
    {
        QFile f(QString::fromStdString(m_home.Path(name)));
        // ASSERT_TRUE only leaves Write, not the calling test, which goes on with the failure
        // recorded.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Runs nobrel to its end; its exit code.
    int Run(const QStringList& args, const QStringList& env = {})
    {
        m_program.StartNobrel(m_home, args, env);
        // The wait comes first because the exit code belongs to a program that has ended. A
        // timeout is recorded, but ExitCode() is still asked.
        EXPECT_TRUE(m_program.WaitForExit());
        return m_program.ExitCode();
    }

    StationHome m_home;
    Program m_program;
    QByteArray m_file;
};

} // namespace

TEST_F(ImageOptions, ExportWritesThePlacedPixelsWithoutAnyWindow)
{
    // This file stays in place for both exports: the first takes its width from it, the second
    // must let --width=704 win over the 352.
    Write("TAVRIK-1/Nobrel.conf", "[Image]\nWidth=352\nPixelFormat=Grey8\n");
    ASSERT_EQ(Run({"--export-png", "pass.raw", "narrow.png"}), 0) << m_program.Err();
    // 1452 blocks of 256 bytes are 371712 pixels, and 371712 / 352 gives 1056 rows. The lost block
    // counts too, or the picture would come out shorter.
    EXPECT_EQ(QImageReader(QString::fromStdString(m_home.Path("narrow.png"))).size(), QSize(352, 1056));

    ASSERT_EQ(Run({"--export-png", "pass.raw", "out.png", "--width=704"}), 0) << m_program.Err();
    EXPECT_EQ(m_program.Out(), "out.png: 704 x 528 pixels, 1451 of 1452 blocks; 1 missing\n");
    QImageReader reader(QString::fromStdString(m_home.Path("out.png")));
    EXPECT_EQ(reader.text(QStringLiteral("ImageNumber")), QStringLiteral("2"));
    EXPECT_EQ(reader.text(QStringLiteral("DownloadTime")), QStringLiteral("2026-12-22T03:14:05Z"));
    EXPECT_EQ(reader.text(QStringLiteral("Callsign")), QStringLiteral("DL1ABC"));
    const QImage image = reader.read();
    ASSERT_EQ(image.format(), QImage::Format_Grayscale8);
    QByteArray pixels;
    // Copies width bytes from each scan line, so padding that QImage may keep at a row's end stays
    // out of the comparison.
    for (int y = 0; y < image.height(); ++y)
        pixels.append(reinterpret_cast<const char*>(image.constScanLine(y)), image.width());
    QByteArray expected = m_file;
    // Opens the hole at offset 4 * 256 = 1024, where the map puts the lost block. The export must
    // show it as zeros and move the later blocks back to their places.
    expected.insert(4 * kBlockBytes, QByteArray(kBlockBytes, '\0'));
    EXPECT_TRUE(pixels == expected);
}

TEST_F(ImageOptions, MistakesAreRefusedWithAReason)
{
    // An exit code of 1 stands for a file that could not be read or written, 2 for a command line
    // that makes no sense.
    struct Case {
        QStringList args;
        int nCode;
        const char* says;
    };
    const Case cases[] = {
        {{"--export-png", "none.raw", "out.png"}, 1, "none.raw does not exist"},
        {{"--export-png", "pass.raw", "no-folder/out.png"}, 1, "no-folder/out.png was not written"},
        {{"--export-png", "pass.raw"}, 2, "--export-png takes IMAGE and OUT.png"},
        {{"--export-png", "pass.raw", "out.png", "--width", "0"}, 2, "--width takes pixels from 1 to 32768"},
        {{"--export-png", "pass.raw", "out.png", "--log", "x.tlm"}, 2, "--export-png goes alone"},
        {{"--export-png", "pass.raw", "out.png", "--bogus"}, 2, "unknown option --bogus"},
        {{"--view", "pass.raw", "--export-png", "a", "b"}, 2, "goes alone"},
        {{"--width", "100"}, 2, "--width goes with --export-png"},
        {{"--view", "none.raw"}, 1, "none.raw does not exist"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run(c.args, {"QT_QPA_PLATFORM=offscreen"}), c.nCode) << c.args.join(' ').toStdString();
        // Looks for a part of the message only, so text around the reason may change freely.
        EXPECT_NE(m_program.Err().find(c.says), std::string::npos) << m_program.Err();
    }
    // Checked once after the loop: several cases name out.png as their target, and none of them
    // may have left it behind.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(m_home.Path("out.png"))));
}

TEST_F(ImageOptions, ViewOpensTheViewerAloneWithoutTheStation)
{
    // Started without Run, which would wait for an end that comes only with the signal below.
    m_program.StartNobrel(m_home, {"--view", "pass.raw"}, {"QT_QPA_PLATFORM=offscreen"});
    // The viewer has taken the file into its recent images; the station asked for no log.
    EXPECT_TRUE(WaitFor([&] { return ReadText(m_home.SettingsPath()).find("Recent1=") != std::string::npos; }))
        << m_program.Err();
    // Guards against a viewer that records the image and then quits by itself, which the settings
    // file alone would not reveal.
    EXPECT_FALSE(m_program.Exited());
    EXPECT_FALSE(QFile::exists(QString::fromStdString(m_home.Path("Default.tlm"))));
    // A signal closes it as its close box does: its place is kept, the end is a clean one.
    m_program.Signal(SIGTERM);
    ASSERT_TRUE(m_program.WaitForExit());
    EXPECT_EQ(m_program.ExitCode(), 0) << m_program.Err();
    EXPECT_NE(ReadText(m_home.SettingsPath()).find("ViewerWidth="), std::string::npos);
}

// Tiny files whose headers ask for gigabytes: refused before anything is
// allocated, with the reason, by the export and by the viewer alike.
TEST_F(ImageOptions, PicturesTooLargeAreRefusedBeforeTheyAreDecoded)
{
    // 32768 is still an accepted width, so it is the area that must be refused here: 32768 x 32768
    // at 4 bytes a pixel is 4 GiB.
    Write("huge.png", hostile::PngWithTinyData({32768, 32768}));
    Write("deep.png", hostile::PngWithTinyData({30000, 30000, 16, 2, true}));
    Write("huge.pgm", hostile::Pgm(32768, 32768, 65535, 1000));
    // One byte a pixel makes 268960000 bytes, just above 256 MiB (268435456), so this case sits
    // close to the limit.
    Write("bomb.png", hostile::ZeroPng({16400, 16400, 8, 0}));
    for (const char* name : {"huge.png", "deep.png", "huge.pgm", "bomb.png"}) {
        EXPECT_EQ(Run({"--export-png", name, "out.png"}), 1) << name;
        EXPECT_NE(m_program.Err().find("is too large for the viewer"), std::string::npos) << m_program.Err();
        EXPECT_FALSE(QFile::exists(QString::fromStdString(m_home.Path("out.png"))));
    }
    m_program.StartNobrel(m_home, {"--view", "huge.png"}, {"QT_QPA_PLATFORM=offscreen"});
    EXPECT_TRUE(m_program.WaitForErr([](const std::string& err) {
        return err.find("The PNG is too large for the viewer: 32768 x 32768 pixels") != std::string::npos;
    })) << m_program.Err();
    // Unlike the export, which ends with 1, the viewer reports the refusal and stays open until it
    // is told to close.
    EXPECT_FALSE(m_program.Exited());
    m_program.Signal(SIGINT);
    ASSERT_TRUE(m_program.WaitForExit());
    EXPECT_EQ(m_program.ExitCode(), 0);
}

// The export never replaces its own image, the image's block map, a link's
// target or a device: it says why and leaves each as it was.
TEST_F(ImageOptions, ExportWritesNeitherOverItsImageNorOverWhatIsNoPng)
{
    // The target is relative and resolves from the link's own folder, so link.png leads to the
    // pass.raw beside it.
    ASSERT_EQ(::symlink("pass.raw", m_home.Path("link.png").c_str()), 0);
    // Taken before the first run, as the reference for the comparison at the end.
    const std::string map = ReadText(m_home.Path("pass.raw.blocks"));
    const struct {
        const char* out;
        const char* says;
    } cases[] = {
        {"pass.raw", "pass.raw was not written: it is the image being exported"},
        {"pass.raw.blocks", "pass.raw.blocks was not written: it is the image's block map"},
        {"link.png", "link.png was not written: it is a symbolic link"},
        {"/dev/null", "/dev/null was not written: it is no regular file"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Run({"--export-png", "pass.raw", c.out}), 1) << c.out;
        EXPECT_NE(m_program.Err().find(c.says), std::string::npos) << m_program.Err();
    }
    // Covers the link case as well: writing through link.png would have changed pass.raw. The last
    // check catches the other mistake, a link replaced by a plain file.
    EXPECT_TRUE(ReadText(m_home.Path("pass.raw")) == m_file.toStdString());
    EXPECT_EQ(ReadText(m_home.Path("pass.raw.blocks")), map);
    EXPECT_TRUE(QFileInfo(QString::fromStdString(m_home.Path("link.png"))).isSymLink());
}
