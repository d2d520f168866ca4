// An image download against phtsim with a fixed pattern of bad blocks: the
// bytes the station answered with, the block map it leaves and the image's
// bytes must be those kept in tests/data/golden.
#include "golden_files.h"
#include "station_fixture.h"

#include "file_dialog.h"

#include "block_map.h"

#include "phtsim/image_store.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cctype>
#include <cstdio>

using namespace std::chrono_literals;

namespace {

// Check bytes spoiled at fixed blocks: nothing here hangs on timing.
phtsim::ImageFaults Faults()
{
    phtsim::ImageFaults faults;
    for (std::size_t block : {0, 5, 1451})
        faults.bad_check[block] = phtsim::BadCheck::FirstSend;
    for (std::size_t block : {100, 700, 701})
        faults.bad_check[block] = phtsim::BadCheck::EverySend;
    return faults;
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The map with its download time, the one line a run changes, masked.
std::string MaskedMap(const QByteArray& map)
{
    std::string text;
    for (const QByteArray& line : map.split('\n'))
        text += (line.startsWith("utc ") ? QByteArray("utc (the time of the download)") : line).toStdString() + "\n";
    text.pop_back();
    return text;
}

// The map's cycle lines: those that begin with the cycle's number.
qsizetype CycleCount(const QByteArray& map)
{
    const QList<QByteArray> lines = map.split('\n');
    return std::count_if(lines.begin(), lines.end(), [](const QByteArray& line) {
        return !line.isEmpty() && std::isdigit(static_cast<unsigned char>(line[0]));
    });
}

// What the station sent the PHT: the request, then one answer per cycle.
std::string Hex(const phtsim::Bytes& bytes)
{
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", bytes[i]);
        text += hex;
        text += (i % 32 == 31 || i + 1 == bytes.size()) ? "\n" : " ";
    }
    return text;
}

class GoldenImage : public nobrel::test::StationTest {
protected:
    void SetUp() override
    {
        StationTest::SetUp();
        OpenStation();
        m_pDoc->StartReader();
        m_pht->SetImages(phtsim::ImageStore::Generated(3));
        m_file = QDir(m_dir.path()).filePath(QStringLiteral("pass.raw"));
        m_previous = nobrel::platform::SetFileDialogHandler([this](CFileDialog& dlg) {
            dlg.SetResultPath(m_file.toUtf8().constData());
            return INT_PTR{IDOK};
        });
    }
    void TearDown() override
    {
        nobrel::platform::SetFileDialogHandler(m_previous);
        StationTest::TearDown();
    }

    QTemporaryDir m_dir;
    QString m_file;
    nobrel::platform::FileDialogHandler m_previous;
};

TEST_F(GoldenImage, AFixedPatternOfBadBlocksLeavesTheMapAndBytesKept)
{
    phtsim::ExchangeOptions options;
    options.faults = Faults();
    m_pht->SetExchange(options);
    ASSERT_TRUE(m_pDoc->RetrieveImage(2));
    const QByteArray map = ReadAll(nobrel::image::MapPathFor(m_file));
    // Until the simulator has taken in the request and one answer per cycle.
    m_pht->WaitForReceived(2 + static_cast<std::size_t>(CycleCount(map)), 5s);

    EXPECT_TRUE(golden::Matches("image.sent", Hex(m_pht->Received())));
    EXPECT_TRUE(golden::Matches("image.raw.blocks", MaskedMap(map)));
    const QByteArray image = ReadAll(m_file);
    EXPECT_TRUE(golden::Matches(
        "image.raw.sum", std::to_string(image.size()) + " bytes, sha256 " +
                             QCryptographicHash::hash(image, QCryptographicHash::Sha256).toHex().toStdString() + "\n"));
}

} // namespace
