// The unattended station ([Image] AutoFetch=1, no elements) across passes:
// what one pass cut short or did not hold is fetched in the passes after it,
// with no hand on the station.
#include "autofetch_checks.h"

#include "image_source.h"

#include "phtsim/image_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <regex>

using namespace std::chrono_literals;
using e2e::Program;
using e2e::StationHome;

// Without elements a silence of more than 30 s ends a pass. At the line's
// real pace (about 65 s an image) phtsim's line stays for 110 s, then is
// away for 35 s: the first pass holds image 0 and the start of image 1; the
// next, with no hand on the station, fills image 1's holes in its file.
TEST(AutoFetchAcrossPasses, ThePassesAfterOneFetchWhatItCutShortOrDidNotHold)
{
    StationHome home;
    const std::string board = home.Path("board");
    std::filesystem::create_directory(board);
    for (std::uint8_t n = 0; n < 2; ++n) {
        QFile file(QString::fromStdString(board + "/img" + std::to_string(n)));
        const phtsim::Bytes bytes = phtsim::GenerateImage(n);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    }
    const std::string link = home.Path("pht");
    Program pht;
    pht.StartPhtsim({"--link", QString::fromStdString(link), "--line-rate", "--images", QString::fromStdString(board),
                     "--replug", "110", "--away", "35"});
    ASSERT_TRUE(e2e::WaitFor([&] { return std::filesystem::exists(link); })) << pht.Err();
    const std::string folder = home.Path("images");
    home.WriteSettings(link, "N0CALL", e2e::ImageSettings(folder));
    Program station;
    station.StartNobrel(home, {"--headless", "--log", QString::fromStdString(home.Path("pass.tlm"))});

    ASSERT_TRUE(e2e::WaitFor([&] { return e2e::WholeImages(home) == 2; }, 300s))
        << station.Out() << station.Err() << pht.Err();
    station.Signal(SIGTERM);
    ASSERT_TRUE(station.WaitForExit());
    EXPECT_EQ(station.ExitCode(), 0) << station.Err();

    const std::string out = station.Out();
    const std::regex cut(R"(nobrel: fetched image 1 into \S+: ([1-9]\d*) of 1452 blocks\. )");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(out, m, cut)) << out;
    EXPECT_LT(std::stoi(m[1]), 1452) << out;
    EXPECT_GE(e2e::Count(pht.Err(), std::regex("phtsim: line back at ")), 1) << pht.Err();
    const std::vector<CCatalogueEntry> entries = e2e::Catalogued(home);
    ASSERT_EQ(entries.size(), 2u) << out;
    for (int n = 0; n < 2; ++n) {
        const CCatalogueEntry& e = entries[static_cast<std::size_t>(n)];
        EXPECT_EQ(e.nImage, n);
        EXPECT_EQ(e.nStored, 1452);
        EXPECT_EQ(e.nDownloads, n + 1) << out; // image 1: the cut download and the one that filled it
        EXPECT_EQ(QFileInfo(e.strFile).size(), qint64(phtsim::kImageSize)) << e.strFile.toStdString();
        const nobrel::image::ImageSource source = nobrel::image::LoadImageSource(e.strFile);
        EXPECT_TRUE(source.bMapped) << source.note.toStdString();
        EXPECT_EQ(source.nStored, 1452);
        e2e::ExpectPngOf(e.strFile, n);
    }
    EXPECT_EQ(QDir(QString::fromStdString(folder)).entryList({"*.RAW"}, QDir::Files).size(), 2) << out;
}
