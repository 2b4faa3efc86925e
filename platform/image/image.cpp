#include "image/image.h"

#include <climits>
#include <cstring>

// Only the two formats the promotion server sends are compiled in: the other decoders are code a
// hostile server could reach for nothing.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STBI_NO_HDR
#define STBI_NO_LINEAR
// A second fence behind checkImage: nothing much larger than the cap gets past stb_image either.
#define STBI_MAX_DIMENSIONS 65536
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#endif
#include <stb_image.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace bw {
namespace {

void appendTo(void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), size_t(size));
}

// stb_image 2.27 (the one Debian ships) writes past its table when a JPEG's Huffman table counts
// more than 256 codes. Walk the markers ourselves and refuse such a table before stb sees it.
std::string checkJpegHuffmanTables(const uint8_t* d, size_t size) {
    size_t i = 2; // after SOI
    while (i + 1 < size) {
        if (d[i] != 0xff) return "broken JPEG marker";
        uint8_t m = d[i + 1];
        if (m == 0xff) { // fill byte
            ++i;
            continue;
        }
        i += 2;
        if (m == 0xd9) return {};                            // EOI
        if (m == 0x01 || (m >= 0xd0 && m <= 0xd7)) continue; // no length
        if (i + 2 > size) return "truncated JPEG";
        size_t len = (size_t(d[i]) << 8) | d[i + 1];
        if (len < 2 || i + len > size) return "truncated JPEG";
        if (m == 0xc4) {
            size_t t = i + 2, end = i + len;
            while (t < end) {
                if (t + 17 > end) return "broken JPEG Huffman table";
                size_t codes = 0;
                for (int k = 1; k <= 16; ++k)
                    codes += d[t + size_t(k)];
                if (codes > 256 || t + 17 + codes > end) return "broken JPEG Huffman table";
                t += 17 + codes;
            }
        }
        i += len;
        if (m == 0xda) { // entropy-coded data runs to the next marker that is not a restart
            while (i + 1 < size &&
                   !(d[i] == 0xff && d[i + 1] != 0x00 && !(d[i + 1] >= 0xd0 && d[i + 1] <= 0xd7)))
                ++i;
        }
    }
    return {};
}

// stb_image 2.27 also sizes its buffer from a chunk's stated length before it reads the chunk, so
// a few bytes claiming a 2 GiB chunk make it allocate 2 GiB. Every chunk must fit in the file.
std::string checkPngChunks(const uint8_t* d, size_t size) {
    size_t at = 8;
    while (at + 8 <= size) { // a length and a type: stb_image believes the length from here on
        size_t len = (size_t(d[at]) << 24) | (size_t(d[at + 1]) << 16) | (size_t(d[at + 2]) << 8) | d[at + 3];
        if (at + 12 > size || len > size - at - 12) return "truncated PNG chunk";
        if (std::memcmp(d + at + 4, "IEND", 4) == 0) return {};
        at += 12 + len;
    }
    return {};
}

} // namespace

std::string checkImage(const uint8_t* data, size_t size, int* width, int* height) {
    static const uint8_t png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    static const uint8_t jpeg[3] = {0xff, 0xd8, 0xff};
    if (!data || size == 0) return "empty image";
    if (size > size_t(INT_MAX)) return "image too large";
    bool isPng = size >= sizeof png && std::memcmp(data, png, sizeof png) == 0;
    bool isJpeg = size >= sizeof jpeg && std::memcmp(data, jpeg, sizeof jpeg) == 0;
    if (!isPng && !isJpeg) return "not a PNG or JPEG image";
    auto tooLarge = [](long long w, long long h) {
        return "image of " + std::to_string(w) + " x " + std::to_string(h) + " pixels is over " +
               std::to_string(kMaxImageSide) + " x " + std::to_string(kMaxImageSide);
    };
    // A PNG states its size first thing (IHDR); stb_image itself turns down huge ones without saying
    // why, so read it here for a clear reason.
    if (isPng && size >= 24 && std::memcmp(data + 12, "IHDR", 4) == 0) {
        auto be32 = [&](size_t at) {
            return (uint32_t(data[at]) << 24) | (uint32_t(data[at + 1]) << 16) |
                   (uint32_t(data[at + 2]) << 8) | uint32_t(data[at + 3]);
        };
        uint32_t pw = be32(16), ph = be32(20);
        if (pw > uint32_t(kMaxImageSide) || ph > uint32_t(kMaxImageSide)) return tooLarge(pw, ph);
    }
    if (isPng)
        if (std::string why = checkPngChunks(data, size); !why.empty()) return why;
    // Before stb_image reads anything of a JPEG: its header reader builds the Huffman tables too.
    if (isJpeg)
        if (std::string why = checkJpegHuffmanTables(data, size); !why.empty()) return why;
    int w = 0, h = 0, channels = 0;
    if (!stbi_info_from_memory(data, int(size), &w, &h, &channels))
        return "unreadable or oversized image header";
    if (w <= 0 || h <= 0) return "image has no pixels";
    if (w > kMaxImageSide || h > kMaxImageSide) return tooLarge(w, h);
    if (width) *width = w;
    if (height) *height = h;
    return {};
}

bool decodeImage(const uint8_t* data, size_t size, DecodedImage& out, std::string* error) {
    int w = 0, h = 0;
    std::string why = checkImage(data, size, &w, &h);
    if (!why.empty()) {
        if (error) *error = why;
        return false;
    }
    int channels = 0;
    stbi_uc* pixels = stbi_load_from_memory(data, int(size), &w, &h, &channels, 4);
    if (!pixels) {
        if (error) *error = std::string("broken image (") + stbi_failure_reason() + ")";
        return false;
    }
    out.width = w;
    out.height = h;
    out.rgba.assign(pixels, pixels + size_t(w) * size_t(h) * 4);
    stbi_image_free(pixels);
    return true;
}

std::string encodePng(const uint8_t* pixels, int width, int height, int channels) {
    std::string out;
    if (!stbi_write_png_to_func(appendTo, &out, width, height, channels, pixels, width * channels))
        out.clear();
    return out;
}

std::string encodeJpeg(const uint8_t* pixels, int width, int height, int channels, int quality) {
    std::string out;
    if (!stbi_write_jpg_to_func(appendTo, &out, width, height, channels, pixels, quality)) out.clear();
    return out;
}

} // namespace bw
