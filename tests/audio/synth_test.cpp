/*
 * Checks the sounds made in code: each recipe in a table is synthesised and measured for length,
 * loudness, silent ends and repeatability. Other tests tie the recipes to the clips named in the
 * content's JSON and check the conversion of float samples to 16 bits. No audio device is opened.
 */
#include "audio_device/synth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>

namespace bw {
namespace {

struct Expected {
    std::string_view recipe;
    float minSeconds, maxSeconds;
};

// A recipe listed by synthRecipes() needs a row here, or the loop at the end of the first test
// fails.
constexpr Expected kClips[] = {
    {"click", 0.02f, 0.08f}, {"chop", 0.15f, 0.8f}, {"cartWheels", 1, 4},       {"hooves", 0.5f, 3},
    {"dig", 0.2f, 1.2f},     {"build", 0.3f, 1.5f}, {"cannonShot", 0.5f, 2.5f}, {"blast", 0.8f, 3},
    {"battle", 1.5f, 5},     {"fanfare", 0.8f, 3},  {"menuTune", 2, 10},        {"treeFall", 0.8f, 2},
    {"hit", 0.15f, 0.6f},    {"dropHome", 0.15f, 0.6f}, {"place", 0.4f, 1.2f}, {"march", 1, 2.5f},
    {"gameOver", 1, 3},      {"playTune", 6, 16},
};

TEST(Synth, EveryRecipeIsAudibleModerateAndStartsAndEndsAtSilence) {
    for (const Expected& e : kClips) {
        SCOPED_TRACE(std::string(e.recipe));
        std::vector<float> s = synthesiseClip(e.recipe);
        float seconds = float(s.size()) / kSynthRate;
        EXPECT_GE(seconds, e.minSeconds);
        EXPECT_LE(seconds, e.maxSeconds);
        // Stops here because front() and back() below are undefined on an empty vector.
        ASSERT_FALSE(s.empty());

        float peak = 0;
        double energy = 0;
        for (float x : s) {
            // Has to come before the peak: std::max(peak, NaN) keeps the old peak, so a NaN would
            // go unnoticed there.
            ASSERT_TRUE(std::isfinite(x));
            peak = std::max(peak, std::fabs(x));
            energy += double(x) * x;
        }
        // Loud enough to hear, never near full scale: the game's players are small children.
        EXPECT_GT(peak, 0.2f);
        EXPECT_LE(peak, 0.8f);
        // The root mean square catches a clip that is one loud spike in near silence, which the
        // peak alone would pass.
        EXPECT_GT(std::sqrt(energy / double(s.size())), 0.01);
        // Starting and ending at silence is what lets a clip be cut in or looped without a click.
        EXPECT_LT(std::fabs(s.front()), 0.01f);
        EXPECT_LT(std::fabs(s.back()), 0.01f);

        EXPECT_EQ(s, synthesiseClip(e.recipe)) << "seeded noise must give the same clip every time";
    }
    for (std::string_view r : synthRecipes())
        EXPECT_TRUE(std::any_of(std::begin(kClips), std::end(kClips),
                                [&](const Expected& e) { return e.recipe == r; }))
            << r << " is not checked above";
}

// Names match exactly: a capital letter or a trailing space is enough to miss.
TEST(Synth, UnknownRecipeGivesAnEmptyClip) {
    for (std::string_view r : {"", "Click", "thunder", "click "})
        EXPECT_TRUE(synthesiseClip(r).empty()) << r;
}

TEST(Synth, EveryClipOfTheContentHasASound) {
    std::ifstream in(std::string(BULWARK_SOURCE_DIR) + "/content/assets.json");
    ASSERT_TRUE(in);
    nlohmann::json assets = nlohmann::json::parse(in);
    // Without this check, indexing a missing key would add a null, and the loop would pass having
    // tested nothing.
    ASSERT_TRUE(assets.contains("clips"));
    for (const auto& [name, clip] : assets["clips"].items())
        EXPECT_FALSE(synthesiseClip(clip.value("synth", std::string())).empty()) << name;
}

TEST(Synth, Pcm16ScalesAndClamps) {
    // Full scale is 32767 both ways, so 0.5 gives 16383.5, rounded to 16384, and -1 gives -32767
    // rather than -32768. Values beyond ±1 are held there, and NaN becomes silence.
    const float in[] = {0, 0.5f, 1, -1, 2, -3, std::numeric_limits<float>::quiet_NaN()};
    EXPECT_EQ(toPcm16(in), (std::vector<int16_t>{0, 16384, 32767, -32767, 32767, -32767, 0}));
}

} // namespace
} // namespace bw
