// The images the PHT holds, each exactly 1452 blocks of 256 bytes.
#pragma once

#include "phtsim/frames.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <span>
#include <vector>

namespace phtsim {

inline constexpr std::size_t kBlockSize = 256;
inline constexpr std::size_t kBlockCount = 1452;
inline constexpr std::size_t kImageSize = kBlockSize * kBlockCount; // 371,712
inline constexpr int kImageWidth = 704;                             // 704 x 528 = kImageSize
inline constexpr std::uint8_t kNoImage = 0xFF;                      // never an image number

// Exclusive-or of the data bytes, starting from 0.
std::uint8_t BlockCheck(std::span<const std::uint8_t> data);

// A grey 704 x 528 picture: a diagonal gradient shifted by the number, the
// number drawn large in the middle, and every block starting with its index
// (two bytes, low first) so that a lost, doubled or misplaced block shows.
Bytes GenerateImage(std::uint8_t number);

class ImageStore {
public:
    // Images 0 .. count-1, generated.
    static ImageStore Generated(int count);
    // The regular files of a folder in name order become images 0, 1, 2, ...
    // (at most 255). Throws std::filesystem::filesystem_error when unreadable.
    static ImageStore FromFolder(const std::filesystem::path& folder);

    // Longer data is cut at kImageSize, shorter is padded with zeros.
    void Add(std::uint8_t number, Bytes data);
    void AddGenerated(std::uint8_t number);
    void Remove(std::uint8_t number);

    bool Holds(std::uint8_t number) const;
    std::size_t Count() const { return images_.size(); }
    std::vector<std::uint8_t> Numbers() const;
    // kImageSize bytes, or empty when the number is not held.
    Bytes ImageBytes(std::uint8_t number) const;
    // The 256 data bytes of one block; empty when not held or out of range.
    std::span<const std::uint8_t> Block(std::uint8_t number, std::size_t index) const;

private:
    // Shared so that copies handed to the line thread cost nothing.
    std::map<std::uint8_t, std::shared_ptr<const Bytes>> images_;
};

} // namespace phtsim
