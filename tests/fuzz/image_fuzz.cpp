// libFuzzer harness: any bytes as a downloaded picture. The check and the decoder must refuse or
// decode within the size cap, and never crash or leak.
#include "image/image.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    bw::DecodedImage img;
    std::string why;
    if (bw::decodeImage(data, size, img, &why)) {
        if (img.width < 1 || img.height < 1 || img.width > bw::kMaxImageSide ||
            img.height > bw::kMaxImageSide)
            std::abort();
        if (img.rgba.size() != size_t(img.width) * size_t(img.height) * 4) std::abort();
    } else if (why.empty()) {
        std::abort(); // a refusal always says why
    }
    return 0;
}
