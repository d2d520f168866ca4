/*
 * Reads back what a station run left: its catalogue entries, its PNGs compared with the generated
 * pictures, and pattern matches in its output. The catalogue is opened afresh on each call, so a
 * test can poll it while the station runs.
 */
#include "autofetch_checks.h"

#include "phtsim/image_store.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>

namespace e2e {

std::string ImageSettings(const std::string& folder)
{
    return "[Image]\nAutoFetch=1\nFolder=" + folder + "\n";
}

std::vector<CCatalogueEntry> Catalogued(const StationHome& home)
{
    CImageCatalogue catalogue;
    QString why;
    // EXPECT, because ASSERT cannot be used in a function that returns a value; a failed open is
    // recorded and the entries are returned anyway.
    EXPECT_TRUE(catalogue.Open(QString::fromStdString(home.Path("data/TAVRIK-1/Nobrel/images.sqlite")), &why))
        << why.toStdString();
    return catalogue.Entries();
}

int WholeImages(const StationHome& home)
{
    int n = 0;
    for (const CCatalogueEntry& entry : Catalogued(home))
        n += entry.Whole() ? 1 : 0;
    return n;
}

void ExpectPngOf(const QString& raw, int number)
{
    QImage png(raw + ".png");
    ASSERT_FALSE(png.isNull()) << raw.toStdString();
    ASSERT_EQ(png.width(), phtsim::kImageWidth);
    ASSERT_EQ(png.height(), static_cast<int>(phtsim::kImageSize / phtsim::kImageWidth));
    png = png.convertToFormat(QImage::Format_Grayscale8);
    const phtsim::Bytes expected = phtsim::GenerateImage(static_cast<std::uint8_t>(number));
    // Compared row by row, because QImage pads its scan lines to 4 bytes while the generated bytes
    // have no gaps.
    for (int y = 0; y < png.height(); ++y)
        ASSERT_EQ(std::memcmp(png.constScanLine(y), expected.data() + std::size_t(y) * phtsim::kImageWidth,
                              phtsim::kImageWidth),
                  0)
            << raw.toStdString() << " row " << y;
}

long Count(const std::string& text, const std::regex& pattern)
{
    return std::distance(std::sregex_iterator(text.begin(), text.end(), pattern), std::sregex_iterator());
}

} // namespace e2e
