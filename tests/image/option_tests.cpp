// nobrel --export-png and --view as a script or a person runs them: the built
// program, its own settings folder, no display for the export.
#include "station_process.h"

#include "block_map.h"

#include <QDir>
#include <QFile>
#include <QImageReader>

#include <csignal>

#include <gtest/gtest.h>

using namespace e2e;
using namespace nobrel::image;

namespace {

class ImageOptions : public ::testing::Test {
protected:
    void SetUp() override
    {
        QDir().mkpath(QString::fromStdString(m_home.Path("TAVRIK-1")));
        // Block 4 lost: the file holds the others, the map says where they go.
        QByteArray map = QByteArray(kMapMagic) + "\nimage 2\nutc 2026-12-22T03:14:05Z\ncallsign DL1ABC\n";
        int nCycle = 0;
        for (int b = 0; b < kImageBlocks; ++b) {
            for (int n = 0; n < (b == 4 ? 2 : 1); ++n)
                map += FormatMapLine({nCycle++, b, b == 4 ? CycleOutcome::BadCheck : CycleOutcome::Stored});
            for (int i = 0; b != 4 && i < kBlockBytes; ++i)
                m_file.append(static_cast<char>((b + i) % 256));
        }
        Write("pass.raw", m_file);
        Write("pass.raw.blocks", map);
    }
    void Write(const std::string& name, const QByteArray& bytes) const
    {
        QFile f(QString::fromStdString(m_home.Path(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Runs nobrel to its end; its exit code.
    int Run(const QStringList& args, const QStringList& env = {})
    {
        m_program.StartNobrel(m_home, args, env);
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
    Write("TAVRIK-1/Nobrel.conf", "[Image]\nWidth=352\nPixelFormat=Grey8\n");
    ASSERT_EQ(Run({"--export-png", "pass.raw", "narrow.png"}), 0) << m_program.Err();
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
    for (int y = 0; y < image.height(); ++y)
        pixels.append(reinterpret_cast<const char*>(image.constScanLine(y)), image.width());
    QByteArray expected = m_file;
    expected.insert(4 * kBlockBytes, QByteArray(kBlockBytes, '\0'));
    EXPECT_TRUE(pixels == expected);
}

TEST_F(ImageOptions, MistakesAreRefusedWithAReason)
{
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
        EXPECT_NE(m_program.Err().find(c.says), std::string::npos) << m_program.Err();
    }
    EXPECT_FALSE(QFile::exists(QString::fromStdString(m_home.Path("out.png"))));
}

TEST_F(ImageOptions, ViewOpensTheViewerAloneWithoutTheStation)
{
    m_program.StartNobrel(m_home, {"--view", "pass.raw"}, {"QT_QPA_PLATFORM=offscreen"});
    // The viewer has taken the file into its recent images; the station asked for no log.
    EXPECT_TRUE(WaitFor([&] { return ReadText(m_home.SettingsPath()).find("Recent1=") != std::string::npos; }))
        << m_program.Err();
    EXPECT_FALSE(m_program.Exited());
    EXPECT_FALSE(QFile::exists(QString::fromStdString(m_home.Path("Default.tlm"))));
    m_program.Signal(SIGTERM);
    EXPECT_TRUE(m_program.WaitForExit());
}
