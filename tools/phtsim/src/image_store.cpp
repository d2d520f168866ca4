/*
 * Builds and serves a set of numbered images, stored at a fixed kImageSize bytes. Pictures come
 * from a generator that paints a gradient with the number drawn on it, or from the files of a
 * folder in sorted order; both ways end in Add, which settles the length. Reading goes by number,
 * as a full copy or as a view of one block. A number that is not held gives an empty result rather
 * than an error.
 */
#include "phtsim/image_store.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <string>

namespace phtsim {
namespace {

constexpr int kImageHeight = static_cast<int>(kImageSize) / kImageWidth;
constexpr int kGlyphScale = 24; // a 3 x 5 glyph becomes 72 x 120 pixels

// 3 x 5 digits, one row per entry, bit 2 the leftmost column.
constexpr std::array<std::array<std::uint8_t, 5>, 10> kDigits{{
    {7, 5, 5, 5, 7},
    {2, 6, 2, 2, 7},
    {7, 1, 7, 4, 7},
    {7, 1, 7, 1, 7},
    {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7},
    {7, 4, 7, 5, 7},
    {7, 1, 1, 1, 1},
    {7, 5, 7, 5, 7},
    {7, 5, 7, 1, 7},
}};

// The cell must lie wholly inside the image, since nothing here clips. Pixels without ink keep
// what was painted before.
void DrawDigit(Bytes& image, int digit, int left, int top)
{
    for (int row = 0; row < 5 * kGlyphScale; ++row) {
        for (int col = 0; col < 3 * kGlyphScale; ++col) {
            // Row 1 of digit 1 is 6, binary 110, so columns 0 to 47 get ink and columns 48 to 71
            // do not.
            const bool ink = (kDigits[digit][row / kGlyphScale] >> (2 - col / kGlyphScale)) & 1;
            if (ink)
                image[static_cast<std::size_t>((top + row) * kImageWidth + left + col)] = 0xFF;
        }
    }
}

void DrawNumber(Bytes& image, std::uint8_t number)
{
    const std::string text = std::to_string(number);
    // A glyph is 72 pixels wide and a gap of 24 follows it. The last digit needs no gap, so three
    // digits take 3 * 96 - 24 = 264 pixels.
    const int pitch = 4 * kGlyphScale;
    const int width = static_cast<int>(text.size()) * pitch - kGlyphScale;
    const int left = (kImageWidth - width) / 2;
    const int top = (kImageHeight - 5 * kGlyphScale) / 2;
    for (std::size_t i = 0; i < text.size(); ++i)
        DrawDigit(image, text[i] - '0', left + static_cast<int>(i) * pitch, top);
}

Bytes ReadFilePrefix(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw std::filesystem::filesystem_error("cannot read image", file,
                                                std::error_code(errno, std::generic_category()));
    // Reads at most one image's worth. A shorter file leaves a shorter buffer, which Add fills up
    // with zeros.
    Bytes data(kImageSize);
    in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size()));
    data.resize(static_cast<std::size_t>(in.gcount()));
    return data;
}

} // namespace

// XOR of the bytes: 0x01, 0x02, 0x04 give 0x07, and an empty span gives 0.
std::uint8_t BlockCheck(std::span<const std::uint8_t> data)
{
    std::uint8_t check = 0;
    for (std::uint8_t b : data)
        check ^= b;
    return check;
}

Bytes GenerateImage(std::uint8_t number)
{
    Bytes image(kImageSize);
    // The number shifts the whole gradient by 37 grey levels, wrapping at 256, so neighbouring
    // images differ everywhere in the background.
    for (int y = 0; y < kImageHeight; ++y)
        for (int x = 0; x < kImageWidth; ++x)
            image[static_cast<std::size_t>(y * kImageWidth + x)] =
                static_cast<std::uint8_t>((x * 160 / kImageWidth + y * 80 / kImageHeight + number * 37) & 0xFF);
    DrawNumber(image, number);
    // Stamped last, so neither gradient nor digits can cover it: a block starts with its own
    // index, low byte first. Index 258 would read 2, 1.
    for (std::size_t block = 0; block < kBlockCount; ++block) {
        image[block * kBlockSize] = static_cast<std::uint8_t>(block & 0xFF);
        image[block * kBlockSize + 1] = static_cast<std::uint8_t>(block >> 8);
    }
    return image;
}

ImageStore ImageStore::Generated(int count)
{
    ImageStore store;
    // Numbers stop at 254 however large the count; zero or a negative count gives an empty store.
    for (int n = 0; n < std::min(count, 255); ++n)
        store.AddGenerated(static_cast<std::uint8_t>(n));
    return store;
}

ImageStore ImageStore::FromFolder(const std::filesystem::path& folder)
{
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    // The iterator's order is unspecified, so sorting keeps the numbering stable. Numbers are
    // positions in path order, where 10.bin comes before 2.bin.
    std::sort(files.begin(), files.end());
    ImageStore store;
    for (std::size_t n = 0; n < files.size() && n < kNoImage; ++n)
        store.Add(static_cast<std::uint8_t>(n), ReadFilePrefix(files[n]));
    return store;
}

void ImageStore::Add(std::uint8_t number, Bytes data)
{
    // Block relies on this fixed length when it cuts its view without looking at the size.
    data.resize(kImageSize, 0);
    images_[number] = std::make_shared<const Bytes>(std::move(data));
}

void ImageStore::AddGenerated(std::uint8_t number)
{
    Add(number, GenerateImage(number));
}

void ImageStore::Remove(std::uint8_t number)
{
    images_.erase(number);
}

bool ImageStore::Holds(std::uint8_t number) const
{
    return images_.contains(number);
}

std::vector<std::uint8_t> ImageStore::Numbers() const
{
    std::vector<std::uint8_t> numbers;
    for (const auto& [number, image] : images_)
        numbers.push_back(number);
    return numbers;
}

Bytes ImageStore::ImageBytes(std::uint8_t number) const
{
    const auto it = images_.find(number);
    return it == images_.end() ? Bytes{} : *it->second;
}

// The view points into the stored buffer and does not keep it alive.
std::span<const std::uint8_t> ImageStore::Block(std::uint8_t number, std::size_t index) const
{
    const auto it = images_.find(number);
    if (it == images_.end() || index >= kBlockCount)
        return {};
    return std::span<const std::uint8_t>(*it->second).subspan(index * kBlockSize, kBlockSize);
}

} // namespace phtsim
