// The unattended station fetching images by itself ([Image] AutoFetch=1)
// against phtsim: every image on board in the pass, with nobody at it; a
// kill in the middle of a fetch, after which the catalogue and the block map
// agree with the file and the next run fills the holes; and a folder or a
// catalogue that cannot be used, which turns fetching off while the station
// logs on.
#include "autofetch_checks.h"
#include "notify_socket.h"

#include "image_source.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <regex>
#include <thread>

namespace {

using namespace std::chrono_literals;
using e2e::Catalogued;
using e2e::Count;
using e2e::ExpectPngOf;
using e2e::ImageSettings;
using e2e::Program;
using e2e::StationHome;
using e2e::WholeImages;

} // namespace

// With the elements and the place, the pass phtsim flies is known: the
// station fetches the four images on board while it has 120 s of it left.
TEST(AutoFetch, TheUnattendedStationFetchesEveryImageOnBoardInThePass)
{
    StationHome home;
    const std::string elements = home.Path("tavrik.tle");
    const std::string link = home.Path("pht");
    Program pht;
    pht.StartPhtsim({"--pass-in", "2", "--write-elements", QString::fromStdString(elements), "--site", "47,8,400",
                     "--link", QString::fromStdString(link)});
    ASSERT_TRUE(e2e::WaitFor([&] { return std::filesystem::exists(link) && e2e::ReadText(elements).size() > 140; }))
        << pht.Err();
    const std::string folder = home.Path("images");
    const std::string metrics = home.Path("nobrel.prom");
    home.WriteSettings(link, "N0CALL",
                       "[Orbit]\nElements=" + elements +
                           "\n[Station]\nNoradId=99999\nLatitude=47\nLongitude=8\nAltitude=400\nMetricsFile=" +
                           metrics + "\n" + ImageSettings(folder));
    Program station;
    const std::string log = home.Path("pass.tlm");
    station.StartNobrel(home, {"--headless", "--log", QString::fromStdString(log), "--status-interval", "1"});

    ASSERT_TRUE(e2e::WaitFor([&] { return WholeImages(home) == 4; }, 150s)) << station.Out() << station.Err();
    const std::size_t linesAfterFetches = e2e::DataLines(e2e::ReadText(log)).size();
    // Back to telemetry, and nothing more to fetch.
    EXPECT_TRUE(e2e::WaitFor([&] { return e2e::DataLines(e2e::ReadText(log)).size() > linesAfterFetches + 2; }))
        << station.Out();
    station.Signal(SIGTERM);
    ASSERT_TRUE(station.WaitForExit());
    EXPECT_EQ(station.ExitCode(), 0) << station.Err();

    const std::vector<CCatalogueEntry> entries = Catalogued(home);
    ASSERT_EQ(entries.size(), 4u);
    const std::regex name(R"(/TAVRIK-1_img(\d)_\d{8}T\d{6}Z\.RAW$)");
    for (int n = 0; n < 4; ++n) {
        const CCatalogueEntry& e = entries[static_cast<std::size_t>(n)];
        EXPECT_EQ(e.nImage, n);
        EXPECT_EQ(e.nStored, 1452);
        EXPECT_EQ(e.nDownloads, 1);
        EXPECT_TRUE(e.first.isValid() && e.first.timeSpec() == Qt::UTC);
        std::smatch m;
        const std::string file = e.strFile.toStdString();
        ASSERT_TRUE(std::regex_search(file, m, name)) << file;
        EXPECT_EQ(m[1], std::to_string(n));
        EXPECT_EQ(file.rfind(folder + "/", 0), 0u) << file;
        EXPECT_TRUE(QFile::exists(e.strFile + ".blocks")) << file;
        ExpectPngOf(e.strFile, n);
    }
    // The log says what was fetched; the status line named each fetch while it ran.
    const std::string out = station.Out();
    EXPECT_EQ(Count(out, std::regex(R"(nobrel: fetched image \d into \S+: 1452 of 1452 blocks\n)")), 4) << out;
    EXPECT_EQ(out.find("was not fetched"), std::string::npos) << out;
    const std::string figures = e2e::ReadText(metrics);
    EXPECT_NE(figures.find("nobrel_images_fetched_total 4\n"), std::string::npos) << figures;
    EXPECT_NE(figures.find("nobrel_image_blocks_lost_total 0\n"), std::string::npos) << figures;
    EXPECT_EQ(e2e::Promtool(metrics), "");
}

// Killed in the middle of a fetch at the line's real pace: the next run
// finds the catalogue in line with the file and its map, and the first
// opportunity (10 s of telemetry; no elements) fills the holes in that file.
TEST(AutoFetch, AKillMidFetchLeavesCatalogueMapAndFileAgreeingAndTheNextRunFillsTheHoles)
{
    StationHome home;
    const std::string link = home.Path("pht");
    const std::string folder = home.Path("images");
    auto pht = std::make_unique<Program>();
    pht->StartPhtsim({"--link", QString::fromStdString(link), "--line-rate"});
    ASSERT_TRUE(e2e::WaitFor([&] { return std::filesystem::exists(link); })) << pht->Err();
    home.WriteSettings(link, "N0CALL", ImageSettings(folder));
    const QStringList args{"--headless", "--log", QString::fromStdString(home.Path("pass.tlm")), "--status-interval",
                           "1"};
    {
        Program station;
        station.StartNobrel(home, args);
        const std::regex progress(R"(, fetching image 0: block ([1-9]\d\d) of 1452\n)");
        ASSERT_TRUE(station.WaitForOut([&](const std::string& out) { return std::regex_search(out, progress); }, 60s))
            << station.Out() << station.Err();
        station.Signal(SIGKILL);
        ASSERT_TRUE(station.WaitForExit());
    }
    pht->Signal(SIGTERM);
    ASSERT_TRUE(pht->WaitForExit());
    pht = std::make_unique<Program>(); // at the pseudo-terminal's pace again, for a short test
    pht->StartPhtsim({"--link", QString::fromStdString(link)});
    ASSERT_TRUE(e2e::WaitFor([&] { return std::filesystem::exists(link); })) << pht->Err();

    Program station;
    station.StartNobrel(home, args);
    ASSERT_TRUE(station.WaitForOut([](const std::string& out) { return out.find("nobrel: ") != out.npos; }))
        << station.Err();
    {
        const std::vector<CCatalogueEntry> entries = Catalogued(home);
        ASSERT_EQ(entries.size(), 1u) << station.Out();
        const CCatalogueEntry& e = entries[0];
        const qint64 nBytes = QFileInfo(e.strFile).size();
        EXPECT_EQ(nBytes % 256, 0);
        EXPECT_EQ(e.nStored, nBytes / 256);
        EXPECT_GE(e.nStored, 100);
        EXPECT_LT(e.nStored, 1452);
        // The map fits the file (else it would be ignored) and places as many blocks.
        const nobrel::image::ImageSource source = nobrel::image::LoadImageSource(e.strFile);
        EXPECT_TRUE(source.bMapped) << source.note.toStdString();
        EXPECT_EQ(source.nStored, e.nStored);
    }
    ASSERT_TRUE(e2e::WaitFor([&] { return WholeImages(home) == 4; }, 120s)) << station.Out() << station.Err();
    station.Signal(SIGTERM);
    ASSERT_TRUE(station.WaitForExit());
    const std::vector<CCatalogueEntry> entries = Catalogued(home);
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].nDownloads, 2); // the holes were filled in the first file
    for (int n = 0; n < 4; ++n)
        ExpectPngOf(entries[static_cast<std::size_t>(n)].strFile, n);
}

// A folder that cannot be made, or a folder where the catalogue should be:
// one sentence, no fetch, and the station logs on.
TEST(AutoFetch, AFolderOrCatalogueThatCannotBeUsedTurnsFetchingOffAndTheStationLogsOn)
{
    struct Case {
        const char* what;
        std::string folder;    // under the home
        bool bCatalogueFolder; // a folder stands where the catalogue should be
        std::string said;
    };
    const Case cases[] = {
        {"a file in the way of the folder", "plain/images", false, "plain/images cannot be made."},
        {"a folder in place of the catalogue", "images", true, "images.sqlite"},
    };
    for (const Case& c : cases) {
        StationHome home;
        const std::string link = home.Path("pht");
        Program pht;
        pht.StartPhtsim({"--link", QString::fromStdString(link)});
        ASSERT_TRUE(e2e::WaitFor([&] { return std::filesystem::exists(link); })) << pht.Err();
        QFile(QString::fromStdString(home.Path("plain"))).open(QIODevice::WriteOnly);
        if (c.bCatalogueFolder)
            QDir().mkpath(QString::fromStdString(home.Path("data/TAVRIK-1/Nobrel/images.sqlite")));
        home.WriteSettings(link, "N0CALL", ImageSettings(home.Path(c.folder)));
        Program station;
        const std::string log = home.Path("pass.tlm");
        station.StartNobrel(home, {"--headless", "--log", QString::fromStdString(log)});
        // Well past the 10 s of telemetry that would be an opportunity.
        ASSERT_TRUE(e2e::WaitFor([&] { return e2e::DataLines(e2e::ReadText(log)).size() >= 14; }, 30s))
            << c.what << station.Err();
        station.Signal(SIGTERM);
        ASSERT_TRUE(station.WaitForExit());
        EXPECT_EQ(station.ExitCode(), 0) << c.what;
        const std::string err = station.Err();
        EXPECT_NE(err.find(c.said), std::string::npos) << c.what << "\n" << err;
        EXPECT_NE(err.find("Images are not fetched."), std::string::npos) << c.what << "\n" << err;
        EXPECT_EQ(station.Out().find("fetch"), std::string::npos) << c.what;
        EXPECT_EQ(pht.Err().find("sending image"), std::string::npos) << c.what;
    }
}

// During a fetch at the line's real pace the service manager still hears the
// watchdog and the status, which names the block; SIGTERM ends the fetch at
// the next block: the station closes cleanly at once, and the catalogue, the
// file and its map agree on what came.
TEST(AutoFetch, SigtermMidFetchEndsItAtTheNextBlockWithCatalogueMapAndFileAgreeing)
{
    StationHome home;
    const std::string link = home.Path("pht");
    Program pht;
    pht.StartPhtsim({"--link", QString::fromStdString(link), "--line-rate"});
    ASSERT_TRUE(e2e::WaitFor([&] { return std::filesystem::exists(link); })) << pht.Err();
    home.WriteSettings(link, "N0CALL", ImageSettings(home.Path("images")));
    e2e::NotifySocket notify(home.Path("notify"));
    Program station;
    station.StartNobrel(home, {"--headless", "--status-interval", "1"},
                        {QString::fromStdString("NOTIFY_SOCKET=" + home.Path("notify")), "WATCHDOG_USEC=30000000"});
    const std::regex progress(R"(, fetching image 0: block [1-9]\d\d of 1452\n)");
    ASSERT_TRUE(station.WaitForOut([&](const std::string& out) { return std::regex_search(out, progress); }, 60s))
        << station.Out() << station.Err();
    const auto fetching = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(6s);
    EXPECT_GE(notify.Count("WATCHDOG=1", fetching), 4u);
    std::size_t nFetchStatus = 0;
    for (const auto& [when, text] : notify.Messages())
        nFetchStatus += when >= fetching && text.starts_with("STATUS=") &&
                        std::regex_search(text, std::regex(R"(, fetching image 0: block \d+ of 1452$)"));
    EXPECT_GE(nFetchStatus, 4u);
    station.Signal(SIGTERM);
    ASSERT_TRUE(station.WaitForExit(5s)) << station.Out();
    EXPECT_EQ(station.ExitCode(), 0) << station.Err();
    EXPECT_TRUE(std::regex_search(station.Out(), std::regex(R"(nobrel: fetched image 0 into \S+: \d+ of 1452 blocks\. )"
                                                            R"(The transfer was cancelled)")))
        << station.Out();
    const std::vector<CCatalogueEntry> entries = Catalogued(home);
    ASSERT_EQ(entries.size(), 1u);
    const CCatalogueEntry& e = entries[0];
    EXPECT_EQ(e.nStored, QFileInfo(e.strFile).size() / 256);
    EXPECT_GE(e.nStored, 100);
    const nobrel::image::ImageSource source = nobrel::image::LoadImageSource(e.strFile);
    EXPECT_TRUE(source.bMapped) << source.note.toStdString();
    EXPECT_EQ(source.nStored, e.nStored);
    EXPECT_TRUE(QFile::exists(e.strFile + ".png"));
}
