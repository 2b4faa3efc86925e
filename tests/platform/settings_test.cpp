/*
 * Builds an App or a whole Engine from chosen settings and checks which values are kept, which
 * give way to a default, and what is logged. Keys the App knows are checked while it is
 * constructed, so those tests clear the log trace beforehand and read it afterwards. Any other key
 * is checked when setting<T>() reads it, against the type the caller asks for. A settings file
 * that yields no JSON object costs one log line, and the engine still starts.
 */
#include "support.h"

#include "app/app.h"
#include "app/log.h"

#include <gtest/gtest.h>

using namespace bw;

namespace {
// json is a whole settings object with one bad key. line is only the start of the expected
// message, so most entries leave the rest of the wording open.
struct BadSetting {
    const char* json;
    const char* line;
};
} // namespace

// Each wrong value gets one line naming its key, and the key reads as its default afterwards.
TEST(Settings, AValueOfTheWrongTypeOrRangeIsNamedOnceAndTakesItsDefault) {
    // A value can have the right type and form and still be refused: 2026-02-30 is well formed,
    // but February has no such day, and 61 is a number just as a permitted value is.
    const BadSetting cases[] = {
        {R"({"bundleIdentifier": "no spaces allowed"})", "Setting bundleIdentifier should be"},
        {R"({"bundleIdentifier": 7})", "Setting bundleIdentifier should be"},
        {R"({"developmentBuild": "yes"})", "Setting developmentBuild should be"},
        {R"({"platform": "windows"})", "Setting platform should be"},
        {R"({"storePage": "http://plain.example/"})", "Setting storePage should be"},
        {R"({"localDate": "2026-02-30"})", "Setting localDate should be"},
        {R"({"localDate": "26-1-1"})", "Setting localDate should be"},
        {R"({"promotionServer": "ftp://x"})", "Setting promotionServer should be"},
        {R"({"loadObjectsPerFrame": 0})", "Setting loadObjectsPerFrame should be"},
        {R"({"adNetwork": [1]})", "Setting adNetwork should be"},
        {R"({"androidStore": "ebay"})", "Setting androidStore should be \"google\" or \"amazon\"; using its default"},
        // Past its upper bound a number no longer converts to what it drives (a time limit in
        // milliseconds, a count), so each has one.
        {R"({"loadObjectsPerFrame": 1e12})", "Setting loadObjectsPerFrame should be"},
        {R"({"saveAtExitSeconds": 61})", "Setting saveAtExitSeconds should be"},
        {R"({"downloadTimeoutSeconds": 1e17})", "Setting downloadTimeoutSeconds should be"},
        {R"({"downloadConnectSeconds": 0})", "Setting downloadConnectSeconds should be"},
        {R"({"downloadLowSpeedSeconds": 1e308})", "Setting downloadLowSpeedSeconds should be"},
        {R"({"downloadLowSpeedSeconds": 0.2})", "Setting downloadLowSpeedSeconds should be"},
        {R"({"downloadLowSpeedBytes": 1e19})", "Setting downloadLowSpeedBytes should be"},
    };
    for (const auto& c : cases) {
        // Has to come before the App is built, because its constructor writes the line; without it
        // the previous case's line would be counted too.
        Log::clearTrace();
        App app(nlohmann::json::parse(c.json));
        EXPECT_EQ(bwtest::logCountStartingWith(c.line), 1) << c.json;
        // Together with the count above, this rules out a second line of any wording, such as a
        // complaint about a key that was not given.
        EXPECT_EQ(Log::trace().size(), 1u) << c.json;
        // The same defaults are expected whichever key was bad, since each case sets a single key
        // and leaves the others out.
        EXPECT_EQ(app.bundleIdentifier(), "com.bulwark.wallbuilder") << c.json;
        EXPECT_FALSE(app.isDevelopmentBuild()) << c.json;
        EXPECT_EQ(app.platform(), RuntimePlatform::Other) << c.json;
        // 400 is the fallback this caller passes. The cases 0 and 1e12 give it as well, so a
        // number out of range is replaced, not moved to the nearest bound.
        EXPECT_EQ(app.setting<double>("loadObjectsPerFrame", 400), 400) << c.json;
    }
}

TEST(Settings, GoodValuesAreKeptWithoutALine) {
    Log::clearTrace();
    // Counterparts of refused values: 2024 is a leap year, so its 29 February exists, and
    // adNetwork is an object here, not an array.
    App app(nlohmann::json::parse(R"({"bundleIdentifier": "com.example.game", "developmentBuild": true,
        "platform": "android", "localDate": "2024-02-29", "promotionServer": "http://127.0.0.1:8080",
        "adNetwork": {"loadSeconds": 0.5, "fill": {"banner": [true, false]}, "reward": {"amount": 3}}})"));
    EXPECT_TRUE(Log::trace().empty());
    EXPECT_EQ(app.bundleIdentifier(), "com.example.game");
    EXPECT_EQ(app.platform(), RuntimePlatform::Android);
    EXPECT_EQ(app.localDate().day, 29);
    // What is nested under a known key stays as given and can be read through settings().
    EXPECT_EQ(app.settings()["adNetwork"]["loadSeconds"], 0.5);
}

// A key that only a service reads gets its line when first read with the wrong type, and only then.
TEST(Settings, AServiceReadingAKeyOfTheWrongTypeIsToldOnce) {
    App app(nlohmann::json::parse(R"({"someService": "many"})"));
    // Cleared after construction, so the count below covers the two reads alone.
    Log::clearTrace();
    EXPECT_EQ(app.setting<int>("someService", 5), 5);
    // The second read falls back to the caller's 5 again but adds no line, so a key already
    // reported has to be remembered.
    EXPECT_EQ(app.setting<int>("someService", 5), 5);
    EXPECT_EQ(bwtest::logCount("Setting someService has the wrong type; using its default"), 1);
}

// A folder, a missing file and a file that is not a JSON object all start the game on the defaults.
TEST(Settings, ASettingsPathThatIsNoJsonObjectGivesTheDefaults) {
    bwtest::ContentFolder content;
    bwtest::TempDir dir;
    content.write("array.json", "[1, 2]");
    // Cut off after the colon, so it does not parse, while array.json parses but has an array at
    // the top. Both lead to the same message.
    content.write("broken.json", "{\"platform\": ");
    const std::pair<std::string, const char*> cases[] = {
        {dir.path().string(), "cannot be read"},
        {(dir.path() / "missing.json").string(), "cannot be read"},
        {(content.path() / "array.json").string(), "is not a JSON object"},
        {(content.path() / "broken.json").string(), "is not a JSON object"},
    };
    for (const auto& [file, why] : cases) {
        Log::clearTrace();
        // Each case starts from the same content folder and changes the settings path alone, so
        // the line counted below comes from that path.
        EngineOptions o = content.options();
        o.settingsFile = file;
        Engine engine(o);
        EXPECT_EQ(bwtest::logCount("Settings file " + file + " " + why + "; using the defaults"), 1) << file;
        // Reaching this check also shows that the Engine's constructor got through in spite of the
        // unusable file.
        EXPECT_EQ(engine.app().bundleIdentifier(), "com.bulwark.wallbuilder");
    }
}
