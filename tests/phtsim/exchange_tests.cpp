/*
 * Plays the station's half of an image download against a Terminal and checks the bytes that come
 * back. A test may set options and faults through Configure, opens with Request, takes blocks with
 * ReadBlock and answers them with kAck or kNak, then looks at the counters in Stats. The order of
 * reads and writes in a test is the protocol itself, so moving one changes what is being tested.
 * Two plain tests at the end cover the sources of images, a folder and a generator.
 */
#include "phtsim/terminal.h"
#include "station_side.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>

namespace {

using namespace phtsim;
using phtsim_test::StationSide;
using namespace std::chrono_literals;

// One check byte follows the data. Reading only kBlockSize bytes would leave it on the line and
// shift what is read next.
constexpr std::size_t kWireBlock = kBlockSize + 1;

// The station's end of an image download, written from the line protocol.
class ImageExchangeTest : public ::testing::Test {
protected:
    // Three images get the numbers 0 to 2, which makes 3 the first number that is not held.
    ImageExchangeTest() { pht.SetImages(ImageStore::Generated(3)); }

    // Starts from default options on each call, so a call replaces what an earlier one set instead
    // of adding to it.
    void Configure(const std::function<void(ExchangeOptions&)>& change)
    {
        ExchangeOptions options;
        change(options);
        pht.SetExchange(options);
    }

    // 'D', the number, the PHT's one-byte answer (none when silent).
    std::optional<std::uint8_t> Request(std::uint8_t number)
    {
        station.Write(kDownloadRequest);
        station.Write(number);
        // The one-second limit turns a silent PHT into an empty read, which becomes nullopt and
        // compares unequal to any expected byte.
        const Bytes answer = station.Read(1, 1s);
        return answer.empty() ? std::nullopt : std::optional(answer[0]);
    }

    // Comes back short, without an error, when the default time-out of Read passes; CheckHolds
    // reports such a block as bad.
    Bytes ReadBlock() { return station.Read(kWireBlock); }

    Bytes Expected(std::uint8_t number, std::size_t index) const
    {
        const Bytes image = pht.ImageBytes(number);
        // Block 0 starts at offset 0, block 1 at kBlockSize, block 2 at twice that.
        const auto first = image.begin() + static_cast<std::ptrdiff_t>(index * kBlockSize);
        return Bytes(first, first + kBlockSize);
    }

    // The check byte worked out here, not by the code under test.
    static bool CheckHolds(const Bytes& block)
    {
        // Also keeps the index of the check byte in range after a short read.
        if (block.size() != kWireBlock)
            return false;
        // The check is the XOR of the data bytes, starting from zero: data of 0x01, 0x02, 0x04 and
        // zeros needs the check byte 0x07.
        std::uint8_t check = 0;
        for (std::size_t i = 0; i < kBlockSize; ++i)
            check = static_cast<std::uint8_t>(check ^ block[i]);
        return check == block[kBlockSize];
    }

    Bytes DataOf(const Bytes& block) const { return Bytes(block.begin(), block.begin() + kBlockSize); }

    Terminal pht;
    // Must stay below pht: members are built in this order, and the slave path has to exist before
    // it can be opened.
    StationSide station{pht.SlavePath()};
};

TEST_F(ImageExchangeTest, ServesEveryBlockWithItsCheckByteThenReturnsToTelemetry)
{
    // Without an accept there are no blocks, so the test stops here instead of waiting out a
    // time-out.
    ASSERT_EQ(Request(1), 0x00);
    Bytes image;
    for (std::size_t i = 0; i < kBlockCount; ++i) {
        const Bytes block = ReadBlock();
        ASSERT_TRUE(CheckHolds(block)) << "block " << i;
        image.insert(image.end(), block.begin(), block.begin() + kBlockSize);
        station.Write(kAck);
    }
    EXPECT_EQ(image, pht.ImageBytes(1));
    EXPECT_EQ(image.size(), kImageSize);
    EXPECT_TRUE(station.QuietFor(100ms)) << "something after the last block";
    // Waiting for idle first keeps the counters from being read while the last ack is still being
    // handled.
    ASSERT_TRUE(pht.WaitExchangeIdle(1s));
    const ExchangeStats stats = pht.Stats();
    EXPECT_EQ(stats.completed, 1);
    EXPECT_EQ(stats.blocks_sent, static_cast<int>(kBlockCount));
    EXPECT_EQ(stats.last_number, 1);

    pht.Send(ImagesAvailableFrame(3));
    EXPECT_EQ(station.Read(5), ImagesAvailableFrame(3));
}

// One request and the single byte it must draw. Configure runs the options on fresh defaults, so
// no case inherits the faults of the one before it.
struct AnswerCase {
    const char* name;
    std::uint8_t number;
    std::function<void(ExchangeOptions&)> options;
    std::uint8_t answer;
};

TEST_F(ImageExchangeTest, AnswersAcceptOrRefuse)
{
    const std::vector<AnswerCase> cases{
        {"held image, default", 2, [](ExchangeOptions&) {}, 0x00},
        {"held image, own accept byte", 0, [](ExchangeOptions& o) { o.accept_byte = 0x41; }, 0x41},
        {"number not held", 3, [](ExchangeOptions&) {}, kRefusal},
        {"refusal on request", 0, [](ExchangeOptions& o) { o.faults.refuse = true; }, kRefusal},
    };
    for (const AnswerCase& c : cases) {
        Configure(c.options);
        EXPECT_EQ(Request(c.number), c.answer) << c.name;
        // A refusal ends the exchange by itself: the line goes idle with nothing more sent by the
        // station.
        if (c.answer == kRefusal) {
            EXPECT_TRUE(pht.WaitExchangeIdle(1s)) << c.name;
            EXPECT_TRUE(station.QuietFor(100ms)) << c.name << ": a block after the refusal";
        } else {
            // Reading the block also takes it off the line, where its bytes would otherwise pass
            // for the next case's answer.
            EXPECT_EQ(DataOf(ReadBlock()), Expected(c.number, 0)) << c.name;
            station.Write(kDownloadRequest); // start over: the next case begins clean
            // With kNoImage as its number the request is a cancel and draws no answer, so there is
            // nothing to read before the next case.
            station.Write(kNoImage);
            ASSERT_TRUE(pht.WaitExchangeIdle(1s)) << c.name;
        }
    }
}

// The first kNak repeats a block, the second on the same block moves on to the next. Block 0 is
// sent twice and then acked, block 1 is sent twice and given up, which makes two resends and one
// block given up.
TEST_F(ImageExchangeTest, ResendsABlockOnceAfterANakAndGivesItUpAfterTheSecond)
{
    ASSERT_EQ(Request(0), 0x00);
    const Bytes block0 = ReadBlock();
    station.Write(kNak);
    EXPECT_EQ(ReadBlock(), block0);
    station.Write(kAck);
    EXPECT_EQ(DataOf(ReadBlock()), Expected(0, 1));

    // Block 0 has already drawn a nak, yet block 1 still gets a resend of its own: naks are
    // counted per block.
    station.Write(kNak);
    EXPECT_EQ(DataOf(ReadBlock()), Expected(0, 1));
    station.Write(kNak);
    EXPECT_EQ(DataOf(ReadBlock()), Expected(0, 2)) << "block 1 was not given up after the second 0x20";

    const ExchangeStats stats = pht.Stats();
    EXPECT_EQ(stats.resends, 2);
    EXPECT_EQ(stats.given_up, 1);
}

// Block 1 is damaged once and recovers on its resend. Block 2 is damaged on both sends, so two
// naks use it up and block 3 comes next.
TEST_F(ImageExchangeTest, BadCheckBytesOnFirstOrEverySend)
{
    Configure([](ExchangeOptions& o) {
        o.faults.bad_check[1] = BadCheck::FirstSend;
        o.faults.bad_check[2] = BadCheck::EverySend;
    });
    ASSERT_EQ(Request(2), 0x00);
    EXPECT_TRUE(CheckHolds(ReadBlock()));
    station.Write(kAck);

    const Bytes bad1 = ReadBlock();
    EXPECT_FALSE(CheckHolds(bad1));
    EXPECT_EQ(DataOf(bad1), Expected(2, 1)) << "the data must stay right, only the check is off";
    station.Write(kNak);
    EXPECT_TRUE(CheckHolds(ReadBlock())) << "the resend of a first-send fault is good";
    station.Write(kAck);

    EXPECT_FALSE(CheckHolds(ReadBlock()));
    station.Write(kNak);
    EXPECT_FALSE(CheckHolds(ReadBlock()));
    station.Write(kNak);
    const Bytes block3 = ReadBlock();
    EXPECT_TRUE(CheckHolds(block3));
    EXPECT_EQ(DataOf(block3), Expected(2, 3));
}

// kNoImage in place of an image number calls the download off. Telemetry and a new request must
// both work afterwards.
TEST_F(ImageExchangeTest, CancelByteEndsTheExchangeWithoutAnAnswer)
{
    station.Write(kDownloadRequest);
    station.Write(kNoImage);
    EXPECT_TRUE(station.QuietFor(200ms));
    ASSERT_TRUE(pht.WaitExchangeIdle(1s));
    EXPECT_EQ(pht.Stats().cancelled, 1);

    pht.Send(PanelStateFrame(1));
    EXPECT_EQ(station.Read(5), PanelStateFrame(1));
    EXPECT_EQ(Request(0), 0x00) << "a new request after the cancel";
}

TEST_F(ImageExchangeTest, RequestStopsTelemetryPlay)
{
    const Bytes first = MainVoltageFrame(8000);
    pht.Play(Script().Send(first).Pause(400ms).Send(MainCurrentFrame(300)));
    ASSERT_EQ(station.Read(first.size()), first);
    station.Write(kDownloadRequest);
    // Waits until the 'D' is recorded; asking for ExchangeActive earlier could outrun the PHT's
    // reading of it.
    ASSERT_TRUE(pht.WaitForReceived(1, 1s));
    EXPECT_TRUE(pht.ExchangeActive());
    // 600 ms outlasts the script's 400 ms pause, so a frame still queued behind that pause would
    // show up here.
    EXPECT_TRUE(station.QuietFor(600ms)) << "telemetry went on during the exchange";
    EXPECT_TRUE(pht.WaitIdle(0ms));
}

TEST_F(ImageExchangeTest, EarlyByteStandsAsTheAnswer)
{
    // The answer goes out on the 'D' itself, before any number is known. The number still picks
    // the image afterwards, but a second answer would shift the block by one byte.
    Configure([](ExchangeOptions& o) { o.faults.early_answer = 0x00; });
    station.Write(kDownloadRequest);
    EXPECT_EQ(station.Read(1), Bytes{0x00}) << "no byte right after the 'D'";
    station.Write(std::uint8_t{1});
    const Bytes block = ReadBlock(); // no second answer in front of it
    EXPECT_TRUE(CheckHolds(block));
    EXPECT_EQ(DataOf(block), Expected(1, 0));
}

TEST_F(ImageExchangeTest, SilenceAfterAcceptingSendsNoBlock)
{
    Configure([](ExchangeOptions& o) { o.faults.silent_after_accept = true; });
    ASSERT_EQ(Request(0), 0x00);
    // A nak asks for a block again; in this state it must not bring one out.
    station.Write(kNak);
    EXPECT_TRUE(station.QuietFor(300ms));
    EXPECT_EQ(Request(0), 0x00) << "a fresh 'D' must still be heard";
}

TEST_F(ImageExchangeTest, SilentStretchBeforeABlockIgnoresNaksMeanwhile)
{
    // The 150 ms check and the nak both fall inside this 400 ms silence. Were the nak counted,
    // block 1 would come a second time where block 2 is expected, and resends would not stay at 0.
    Configure([](ExchangeOptions& o) { o.faults.silence_before[1] = 400ms; });
    ASSERT_EQ(Request(0), 0x00);
    ReadBlock();
    station.Write(kAck);
    EXPECT_TRUE(station.QuietFor(150ms));
    station.Write(kNak); // the station's wait ran out: no block to resend yet
    EXPECT_EQ(DataOf(ReadBlock()), Expected(0, 1));
    station.Write(kAck);
    EXPECT_EQ(DataOf(ReadBlock()), Expected(0, 2));
    EXPECT_EQ(pht.Stats().resends, 0);
}

TEST_F(ImageExchangeTest, SurplusBytesFollowTheFirstSendOfTheirBlock)
{
    const Bytes surplus(43, 0x5A);
    Configure([&](ExchangeOptions& o) { o.faults.surplus_after[0] = surplus; });
    ASSERT_EQ(Request(0), 0x00);
    EXPECT_TRUE(CheckHolds(ReadBlock()));
    // Reads exactly the surplus, so the resend that follows starts on a block boundary.
    EXPECT_EQ(station.Read(surplus.size()), surplus);
    station.Write(kNak);
    EXPECT_TRUE(CheckHolds(ReadBlock()));
    EXPECT_TRUE(station.QuietFor(100ms)) << "surplus repeated with the resend";
}

TEST_F(ImageExchangeTest, LineRatePacesABlockAtFiftySevenSixHundredBaud)
{
    Configure([](ExchangeOptions& o) { o.line_rate = true; });
    ASSERT_EQ(Request(0), 0x00);
    ReadBlock();
    // The clock starts before the ack, so the measured time covers the whole block and delays in
    // the test can only lengthen it.
    const auto start = std::chrono::steady_clock::now();
    station.Write(kAck);
    EXPECT_TRUE(CheckHolds(ReadBlock()));
    // 257 bytes of ten bits are 44.6 ms on the wire; only a lower bound is safe to check.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 40ms);
}

TEST(ImageStoreFiles, FolderFilesInNameOrderArePaddedOrCut)
{
    const char* env = std::getenv("NOBREL_TEST_TMP");
    const std::filesystem::path folder =
        (env ? std::filesystem::path(env) : std::filesystem::temp_directory_path() / "phtsim_tests") / "images";
    // Files left from an earlier run would count as images and shift the numbers.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "b_subfolder");
    const auto write = [&](const char* name, const Bytes& data) {
        // The temporary stream closes at the end of the statement, so the data is written out
        // before FromFolder reads it.
        std::ofstream(folder / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    };
    // Written first, yet it becomes image 1, because numbers follow the names and not the order of
    // creation. The subfolder gets no number.
    write("c_long.raw", Bytes(kImageSize + 100, 0x33));
    write("a_short.raw", Bytes{1, 2, 3});

    const ImageStore store = ImageStore::FromFolder(folder);
    ASSERT_EQ(store.Numbers(), (std::vector<std::uint8_t>{0, 1}));
    Bytes padded(kImageSize, 0);
    padded[0] = 1, padded[1] = 2, padded[2] = 3;
    EXPECT_EQ(store.ImageBytes(0), padded);
    EXPECT_EQ(store.ImageBytes(1), Bytes(kImageSize, 0x33));
    // A number that is not held gives empty bytes, while a missing folder throws.
    EXPECT_TRUE(store.ImageBytes(2).empty());
    EXPECT_THROW(ImageStore::FromFolder(folder / "missing"), std::filesystem::filesystem_error);
}

TEST(GeneratedImages, DifferByNumberAndEveryBlockIsItsOwn)
{
    const Bytes zero = GenerateImage(0);
    ASSERT_EQ(zero.size(), kImageSize);
    EXPECT_EQ(zero, GenerateImage(0));
    EXPECT_NE(zero, GenerateImage(1));
    // A set keeps one copy of equal blocks, so its size reaches kBlockCount only when no two are
    // alike. For image 0 this is what lets the exchange tests tell one block from another.
    std::set<Bytes> blocks;
    for (std::size_t i = 0; i < kBlockCount; ++i)
        blocks.emplace(zero.begin() + static_cast<std::ptrdiff_t>(i * kBlockSize),
                       zero.begin() + static_cast<std::ptrdiff_t>((i + 1) * kBlockSize));
    EXPECT_EQ(blocks.size(), kBlockCount);
}

} // namespace
