/*
 * Runs short scenario scripts through a real engine and ScenarioRunner to check how `expect prop`
 * finds a property and compares it. Each script gets its own content folder and engine, so no
 * state passes from one to the next. The tests judge a run by its exit code and by the text it
 * printed, and both read the same fixed scene, so their expected numbers must change along with
 * it.
 */
#include "app/scenario.h"
#include "support.h"

#include <fstream>
#include <gtest/gtest.h>

using namespace bw;

namespace {

// A canvas with a half-filled, half-transparent panel whose button is switched off for input, and a
// faded group.
const char* kScene = R"({"objects": [{"name": "Canvas", "components": [
      {"type": "Canvas", "sortingOrder": 3}, {"type": "RectTransform", "size": [1920, 1080]}],
    "children": [
      {"name": "Panel", "components": [{"type": "RectTransform", "size": [200, 100]},
        {"type": "Image", "color": "#ffffff99", "fillAmount": 0.25}, {"type": "Button", "interactable": false}]},
      {"name": "Group", "components": [{"type": "RectTransform"}, {"type": "CanvasGroup", "alpha": 0.3}]}]}]})";

struct Script {
    int rc;
    std::string out;
};

// The scene line is put in front of `text`, so callers write only their expectations. Capture
// starts after the engine and runner are built, which keeps anything printed during their setup
// out of `out`.
Script runScript(const std::string& text) {
    bwtest::ContentFolder content;
    content.write("scenes/P.json", kScene);
    content.write("s.scn", "scene P\n" + text);
    bwtest::registerTestTypes();
    Engine engine(content.options());
    ScenarioRunner runner(engine, (content.path() / "s.scn").string());
    testing::internal::CaptureStdout();
    int rc = runner.run();
    return {rc, testing::internal::GetCapturedStdout()};
}

} // namespace

// Properties are read from the registered fields of the object's components, by the short names
// scripts have always used, by field name, or by type and field.
TEST(ScenarioRunner, ExpectPropReadsRegisteredFields) {
    // One short name can reach different components: `alpha` is the image colour's alpha on Panel
    // (hex 99 is 153/255 = 0.6) but the CanvasGroup's field on Group. The last number on those
    // colour lines is a tolerance.
    Script s = runScript("expect prop /Canvas/Panel fill 0.25\n"
                         "expect prop /Canvas/Panel Image.fillAmount 0.25\n"
                         "expect prop /Canvas/Panel fillAmount 0.25\n"
                         "expect prop /Canvas/Panel alpha 0.6 0.01\n"
                         "expect prop /Canvas/Panel Image.color.a 0.6 0.01\n"
                         "expect prop /Canvas/Panel interactable false\n"
                         "expect prop /Canvas/Group alpha 0.3\n"
                         "expect prop /Canvas sorting 3\n"
                         "expect prop /Canvas/Panel Button.enabled true\n"
                         "expect prop /Canvas/Panel RectTransform.size.x 200\n");
    EXPECT_EQ(s.rc, 0) << s.out;
    // Ten expectations, ten passes: the count shows that no line was skipped, which the exit code
    // alone would not.
    EXPECT_NE(s.out.find("10 passed, 0 failed"), std::string::npos) << s.out;
}

TEST(ScenarioRunner, ExpectPropSaysWhatItReadOrWhyItCannot) {
    const std::pair<const char*, const char*> cases[] = {
        {"expect prop /Canvas/Panel fill 0.5\n", "expectation failed: /Canvas/Panel fill is 0.25"},
        {"expect prop /Canvas/Panel Image.color 1\n", "Image.color is 1,1,1,0.6, not one number for Image.color"},
        {"expect prop /Canvas/Panel nonsense 1\n", "/Canvas/Panel has no property \"nonsense\""},
        {"expect prop /Canvas/Group fill 1\n", "/Canvas/Group has no property \"fill\""},
        {"expect prop /Canvas/Panel local.q 1\n", "unknown property \"local.q\""},
    };
    // Each line is a run of its own, so one failure cannot hide or supply the message of another.
    for (const auto& [line, says] : cases) {
        Script s = runScript(line);
        EXPECT_EQ(s.rc, 1) << line;
        EXPECT_NE(s.out.find(says), std::string::npos) << line << s.out;
    }
}
