// sound-seconds: reads a raw recording of the game's output (mono 32-bit float at 44100 Hz, what
// SDL's disk audio driver writes for the game's device) and tells how many whole seconds of it,
// after the first SKIP seconds, carry sound. A second carries sound when its RMS level is above
// -60 dBFS (0.001), well below any clip the game plays and well above rounding noise.
//
//   sound-seconds FILE [--skip SECONDS] [--need SHARE] [--rate HZ]
//
// Prints one line: "FILE: N of M seconds carry sound (P %) after the first S s". With --need the
// exit status is 1 when the share is below SHARE (0 to 1); an unreadable file exits with 2.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr double kSoundRms = 0.001;

int usage() {
    std::fprintf(stderr, "usage: sound-seconds FILE [--skip SECONDS] [--need SHARE] [--rate HZ]\n");
    return 2;
}

bool number(const char* text, double& out) {
    char* end = nullptr;
    out = std::strtod(text, &end);
    return end != text && *end == '\0' && std::isfinite(out) && out >= 0;
}

} // namespace

int main(int argc, char** argv) {
    std::string file;
    double skip = 0, need = -1, rate = 44100;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        double* into = a == "--skip" ? &skip : a == "--need" ? &need : a == "--rate" ? &rate : nullptr;
        if (into) {
            if (i + 1 == argc || !number(argv[++i], *into)) return usage();
        } else if (file.empty() && a.rfind("--", 0) != 0) {
            file = a;
        } else {
            return usage();
        }
    }
    if (file.empty() || rate < 1) return usage();
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (!f) {
        std::fprintf(stderr, "sound-seconds: cannot read %s\n", file.c_str());
        return 2;
    }
    const size_t perSecond = size_t(rate);
    std::vector<float> second(perSecond);
    size_t skipSeconds = size_t(std::ceil(skip)), index = 0, seconds = 0, sounding = 0;
    // Only whole seconds count: a part second at the end says nothing about a second.
    while (std::fread(second.data(), sizeof(float), perSecond, f) == perSecond) {
        if (index++ < skipSeconds) continue;
        double sum = 0;
        for (float s : second)
            sum += std::isfinite(s) ? double(s) * s : 0.0;
        ++seconds;
        if (std::sqrt(sum / double(perSecond)) > kSoundRms) ++sounding;
    }
    std::fclose(f);
    double share = seconds ? double(sounding) / double(seconds) : 0;
    std::printf("%s: %zu of %zu seconds carry sound (%.0f %%) after the first %zu s\n", file.c_str(), sounding,
                seconds, 100 * share, skipSeconds);
    if (need >= 0 && (seconds == 0 || share < need)) return 1;
    return 0;
}
