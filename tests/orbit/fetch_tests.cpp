// Fetching elements from a local server, and the file and cache beside it:
// a good set replaces the cache; every failure names its reason and leaves
// the cache as it was.
#include "elements_fetch.h"
#include "elements_source.h"
#include "http_test_server.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>

#include <gtest/gtest.h>

using namespace nobrel::orbit;
using namespace std::chrono_literals;
using nobrel::test::HttpAnswer;
using nobrel::test::HttpRequest;
using nobrel::test::HttpTestServer;

namespace {

// Cuts the line to 68 columns and puts the checksum digit in column 69, so test data can be edited
// without working out the digit by hand. ElementsChecksum has to give a single digit, 0 to 9, for
// the character arithmetic to hold.
QByteArray Fixed(QByteArray line)
{
    line = line.left(68);
    return line + char('0' + ElementsChecksum(line));
}

const QByteArray kLine1 = Fixed("1 25544U 98067A   26360.50000000  .00016717  00000-0  30270-3 0  999");
const QByteArray kLine2 = Fixed("2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.50103472 4765");
const QByteArray kOther1 = Fixed("1 11111U 98067A   26360.50000000  .00016717  00000-0  30270-3 0  999");
const QByteArray kOther2 = Fixed("2 11111  51.6416 247.4627 0006703 130.5360 325.0288 15.50103472 4765");
// Must stay below the four lines it is built from, since these globals are initialised in the
// order they are written. The other satellite comes first, so a fetch that simply took the first
// set would fail the name check.
const QByteArray kCatalogue = "OTHER\n" + kOther1 + "\n" + kOther2 + "\nTAVRIK-1\n" + kLine1 + "\n" + kLine2 + "\n";

// A missing file and an empty one look the same to the caller, as both give no bytes. A test that
// compares two reads must therefore first check that the first one was not empty.
QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failed ASSERT here returns from this helper only. The test is marked as failed, but its body
// runs on.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// GoogleTest builds a new fixture, and so a new server, for each test, but the cache lies on disk
// and outlives them. SetUp therefore clears it before the test body runs.
class ElementsFetchTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Never the user's own cache: ctest points XDG_DATA_HOME at the build folder.
        ASSERT_FALSE(qEnvironmentVariable("XDG_DATA_HOME").isEmpty());
        // Deletes the whole folder, which is why the check on XDG_DATA_HOME has to come first: a
        // fatal failure in SetUp returns at once and the test body is skipped.
        QDir(QFileInfo(ElementsCachePath()).absolutePath()).removeRecursively();
        ASSERT_NE(m_server.Listen(), 0);
    }

    ElementsResult Fetch(HttpAnswer answer, std::chrono::milliseconds timeout = 10s)
    {
        // The answer is captured by value because the responder stays with the server after this
        // call has returned. It ignores the request, so any path gets the same answer.
        m_server.SetResponder([answer](const HttpRequest&, int) { return answer; });
        return FetchElementsNow(m_server.Url(QStringLiteral("/elements.txt")), 25544, timeout);
    }

    HttpTestServer m_server;
};

HttpAnswer Text(int status, const QByteArray& body, const QByteArray& type = "text/plain")
{
    HttpAnswer answer;
    answer.status = status;
    answer.body = body;
    answer.contentType = type;
    return answer;
}

} // namespace

TEST_F(ElementsFetchTest, AGoodSetIsTakenAndCached)
{
    const ElementsResult result = Fetch(Text(200, kCatalogue));
    ASSERT_TRUE(result.elements) << result.error.toStdString();
    EXPECT_TRUE(result.error.isEmpty());
    EXPECT_EQ(result.elements->name, "TAVRIK-1");
    // Only the chosen set is stored, with its name: 9 + 70 + 70 = 149 bytes of the 295 that were
    // sent.
    EXPECT_EQ(ReadFile(ElementsCachePath()), "TAVRIK-1\n" + kLine1 + "\n" + kLine2 + "\n");
    // One request and no more; the ASSERT also guards the indexing just below.
    ASSERT_EQ(m_server.Answered().size(), 1u);
    EXPECT_EQ(m_server.Answered()[0].method, "GET");
    EXPECT_EQ(m_server.Answered()[0].target, "/elements.txt");
    const ElementsResult cached = ElementsFromSource(ParseElementsSource(m_server.Url().toString()), 25544);
    ASSERT_TRUE(cached.elements);
    EXPECT_EQ(cached.elements->line2, kLine2);
    // Nothing but the cache is left in its folder.
    EXPECT_EQ(QDir(QFileInfo(ElementsCachePath()).absolutePath()).entryList(QDir::Files).size(), 1);
}

TEST_F(ElementsFetchTest, EachFailureSaysWhyAndKeepsTheCache)
{
    ASSERT_TRUE(Fetch(Text(200, kCatalogue)).elements);
    const QByteArray cache = ReadFile(ElementsCachePath());
    // Without this, a cache that was never written would read as empty before and after, and all
    // the comparisons below would pass.
    ASSERT_FALSE(cache.isEmpty());

    // Sixteen blocks of 64 KiB make exactly 1 MiB, so one more block is over the limit.
    HttpAnswer endless = Text(200, QByteArray(64 * 1024, '1'));
    endless.repeatBody = true;
    HttpAnswer trickle = Text(200, kCatalogue);
    trickle.chunkPause = 100ms; // some 200 bytes, a byte at a time: far past the time-out
    struct Case {
        const char* what;
        HttpAnswer answer;
        const char* error;
    };
    const Case cases[] = {
        {"404", Text(404, "no such file"), "The server answered 404 Not Found."},
        {"500", Text(500, kCatalogue), "The server answered 500 Internal Server Error."},
        {"a web page", Text(200, "<!DOCTYPE html><html>sign in</html>", "text/html; charset=utf-8"),
         "The server sent a web page, not orbital elements."},
        {"a page sent as text", Text(200, "\n  <html><body>" + kCatalogue + "</body></html>"),
         "The server sent a web page, not orbital elements."},
        {"no elements", Text(200, "{\"ok\": true}", "application/json"),
         "The answer was refused: No orbital elements were found."},
        {"another satellite", Text(200, kOther1 + "\n" + kOther2 + "\n"),
         "The answer was refused: None of the 1 element sets is for catalogue number 25544."},
        {"a broken set", Text(200, kLine1 + "\n" + kLine2.left(60) + "\n"),
         "The answer was refused: Line 2, column 61: the line is 60 characters long, not 69."},
        {"an endless answer", endless, "The answer is larger than 1 MiB."},
        {"a huge answer", Text(200, QByteArray(2 * 1024 * 1024, ' ') + kCatalogue), "The answer is larger than 1 MiB."},
        {"a slow answer", trickle, "No whole answer came within 2 seconds."},
    };
    for (const Case& c : cases) {
        // The slow answer's message quotes this time-out, so the two must be changed together.
        const ElementsResult result = Fetch(c.answer, 2s);
        EXPECT_FALSE(result.elements) << c.what;
        EXPECT_EQ(result.error.toStdString(), c.error) << c.what;
        EXPECT_EQ(ReadFile(ElementsCachePath()), cache) << c.what;
    }

    // Nobody listening any more.
    const QUrl url = m_server.Url(QStringLiteral("/elements.txt"));
    m_server.Close();
    const ElementsResult refused = FetchElementsNow(url, 25544, 10s);
    EXPECT_FALSE(refused.elements);
    EXPECT_EQ(refused.error, "Connection refused.");
    EXPECT_EQ(ReadFile(ElementsCachePath()), cache);
}

// Elements and error are both set here: a filled error does not by itself mean that there are no
// elements.
TEST_F(ElementsFetchTest, ASetThatCannotBeCachedIsStillGivenWithTheReason)
{
    const QString folder = QFileInfo(ElementsCachePath()).absolutePath();
    // SetUp removed the cache folder and its parent may not exist yet, but WriteFile can only
    // create a file in a folder that does.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(folder).absolutePath()));
    WriteFile(folder, "a file where the folder should be");
    const ElementsResult result = Fetch(Text(200, kCatalogue));
    EXPECT_TRUE(result.elements);
    EXPECT_TRUE(result.error.contains("cannot be made")) << result.error.toStdString();
    // SetUp would not clear this away, because removeRecursively does nothing when the path is a
    // plain file. Left behind, it would block the cache folder for later tests.
    QFile::remove(folder);
}

TEST(ElementsSourceTest, TheSettingNamesAFileOrAUrl)
{
    EXPECT_EQ(ParseElementsSource("  ").kind, SourceKind::None);
    const ElementsSource file = ParseElementsSource(" /home/op/tavrik.tle ");
    EXPECT_EQ(file.kind, SourceKind::File);
    EXPECT_EQ(file.path, "/home/op/tavrik.tle");
    // The upper-case scheme shows that it is matched without regard to case.
    const ElementsSource url = ParseElementsSource("HTTPS://elements.example/tavrik.txt?id=1");
    EXPECT_EQ(url.kind, SourceKind::Url);
    EXPECT_TRUE(url.error.isEmpty());
    EXPECT_EQ(url.url.host(), "elements.example");
    EXPECT_EQ(ParseElementsSource("http://").error,
              "The elements address \"http://\" is no usable http:// or https:// address.");
    EXPECT_EQ(ElementsFromSource(ParseElementsSource("http://"), 1).error, ParseElementsSource("http://").error);
    EXPECT_EQ(ElementsFromSource(ParseElementsSource(""), 1).error, "No elements source is set.");
}

TEST(ElementsSourceTest, AFileIsReadOnlyWhenItIsARegularFileOfAtMost1MiB)
{
    const QString folder = qEnvironmentVariable("NOBREL_TEST_TMP");
    // With NOBREL_TEST_TMP unset the folder is an empty string, mkpath fails and the test stops
    // before it writes anything.
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString good = folder + "/good.tle", big = folder + "/big.tle";
    WriteFile(good, kCatalogue);
    // The padding and the catalogue add up to kMaxElementsBytes + 2, just over the limit. The
    // valid sets stand at the end, so reading only the allowed part would not find them whole.
    WriteFile(big, QByteArray(kMaxElementsBytes + 1 - kCatalogue.size() + 1, '\n') + kCatalogue);
    const ElementsResult read = ElementsFromSource(ParseElementsSource(good), 25544);
    ASSERT_TRUE(read.elements) << read.error.toStdString();
    EXPECT_EQ(read.elements->name, "TAVRIK-1");
    EXPECT_EQ(ReadElementsFile(big, 25544).error, "The elements file " + big + " is larger than 1 MiB.");
    EXPECT_EQ(ReadElementsFile(folder, 25544).error, "The elements file " + folder + " is not a regular file.");
    // A device such as this one reports no size and has no end, so a size check alone would not
    // keep the reader from it.
    EXPECT_EQ(ReadElementsFile("/dev/zero", 25544).error, "The elements file /dev/zero is not a regular file.");
    EXPECT_EQ(ReadElementsFile(folder + "/none.tle", 25544).error,
              "The elements file " + folder + "/none.tle does not exist.");
    EXPECT_EQ(ReadElementsFile(good, 99).error, good + ": None of the 2 element sets is for catalogue number 99.");
}
