#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace bw {

/// The largest picture side we decode; a header that claims more is refused unread.
constexpr int kMaxImageSide = 2048;

/// A decoded picture: RGBA8, row by row from the top.
struct DecodedImage {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

/// Checks a PNG or JPEG from outside input without decoding it: its kind from the first bytes, its
/// size from the header, against kMaxImageSide. Empty when it may be decoded, else the reason.
std::string checkImage(const uint8_t* data, size_t size, int* width = nullptr, int* height = nullptr);
/// Checks, then decodes. False, with the reason in `error`, when refused or broken.
bool decodeImage(const uint8_t* data, size_t size, DecodedImage& out, std::string* error = nullptr);

/// Encodes 8-bit pixels (`channels` 3 or 4, rows from the top) as a PNG, or a JPEG of `quality`
/// 1 to 100; empty when the encoder fails.
std::string encodePng(const uint8_t* pixels, int width, int height, int channels);
std::string encodeJpeg(const uint8_t* pixels, int width, int height, int channels, int quality);

} // namespace bw
