/*
 * Writes small content folders to disk and checks what the content loader and the scenario runner
 * make of them. The ContentCheck tests either compare the problems that check() returns, or load a
 * scene and look at the log and the objects that were built. Most Scenarios tests go through
 * runScript, which writes a scene and a script, runs them and hands back the exit code with the
 * captured output. Where a scene uses the Probe component, the test types are registered before
 * the engine is made. Many tests spoil content on purpose, so a false result from a load is often
 * the expected one.
 */
#include "support.h"

#include "app/log.h"
#include "app/scenario.h"
#include "content/content.h"
#include "core/game_manager.h"
#include "scene_loading/scene_manager.h"
#include "ui/ui.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

using namespace bw;
namespace fs = std::filesystem;

namespace {
// Every folder here holds one material to check references against.
struct Folder : bwtest::ContentFolder {
    // Written in the constructor, so the asset list is in place before an engine is given the
    // folder. A test that wants a missing material names one that is not "red", such as "blue".
    Folder() { write("assets.json", R"({"materials": {"red": {"color": "#ff0000"}}})"); }
};

// File, object and field must match exactly, but the message only has to contain the given part.
// Empty strings for object and field therefore match a problem that names neither, not just any
// problem. It stops at the first match, so it neither notices duplicates nor minds other problems
// in the list.
bool has(const std::vector<ContentProblem>& ps, const std::string& file, const std::string& object,
         const std::string& field, const std::string& messagePart) {
    for (auto& p : ps)
        if (p.file == file && p.object == object && p.field == field &&
            p.message.find(messagePart) != std::string::npos)
            return true;
    return false;
}
} // namespace

// Puts many different mistakes into one folder and expects all of them from a single check. A
// checker that gave up at the first bad file, object or component would miss the later ones.
TEST(ContentCheck, NamesTheFileTheObjectAndTheField) {
    Folder f;
    // The text breaks off in the middle of an object, so the parser fails before there is any
    // object to name.
    f.write("scenes/Broken.json", R"({"objects": [ {"name": "A", )");
    f.write("scenes/Bad.json", R"({"objects": [
        {"name": "Root", "children": [
            {"name": "Kid", "components": [
                {"type": "NoSuchType"},
                {"type": "Probe", "label": 5, "nope": 1},
                {"type": "Image", "color": [1, 0]},
                {"type": "GameManager", "pnPause": "/Root/Missing"},
                {"type": "MeshRenderer", "material": "blue", "mesh": "Torus"}
            ]}]},
        {"name": "Copy", "template": "absent"}
    ]})");
    f.write("templates/thing.json", R"({"name": "Thing", "components": [{"type": "Button", "onClick":
        [{"target": ".", "type": "GameManager", "op": "btn_Nope"}]}]})");
    bwtest::registerTestTypes();
    Engine engine(f.options());
    auto ps = engine.content().check(engine.world());
    // The problem belongs to the file as a whole, hence the empty object and field.
    EXPECT_TRUE(has(ps, "scenes/Broken.json", "", "", "malformed JSON"));
    EXPECT_TRUE(has(ps, "scenes/Bad.json", "/Root/Kid", "type", "unknown component type \"NoSuchType\""));
    EXPECT_TRUE(has(ps, "scenes/Bad.json", "/Root/Kid", "Probe.label", "expected a text"));
    EXPECT_TRUE(has(ps, "scenes/Bad.json", "/Root/Kid", "Probe.nope", "unknown field"));
    EXPECT_TRUE(has(ps, "scenes/Bad.json", "/Root/Kid", "Image.color", "colour"));
    EXPECT_TRUE(
        has(ps, "scenes/Bad.json", "/Root/Kid", "GameManager.pnPause", "no object at \"/Root/Missing\""));
    EXPECT_TRUE(has(ps, "scenes/Bad.json", "/Root/Kid", "MeshRenderer.material", "no such asset \"blue\""));
    EXPECT_TRUE(has(ps, "scenes/Bad.json", "/Root/Kid", "MeshRenderer.mesh", "unknown Mesh value \"Torus\""));
    // A scene object is named by its path in the scene, here "/Copy". The template below has no
    // scene around it, so its path starts at its own root, "/Thing".
    EXPECT_TRUE(has(ps, "scenes/Bad.json", "/Copy", "template", "no template \"absent\""));
    EXPECT_TRUE(has(ps, "templates/thing.json", "/Thing", "Button.onClick",
                    "unknown operation GameManager.btn_Nope"));
    // An empty text means the world found nothing inconsistent in itself. The check was handed
    // this world, so it must leave it as sound as before.
    EXPECT_EQ(engine.world().validate(), "");
    EXPECT_TRUE(engine.world().loadedScenes().empty()) << "checking runs nothing and leaves nothing behind";
}

// One unknown field must make the load return false without costing the scene its objects: the
// good one and the faulty one are both looked up afterwards.
TEST(ContentCheck, TheGameLogsTheSameAndRunsWithWhatLoaded) {
    Folder f;
    f.write("scenes/Half.json", R"({"objects": [
        {"name": "Good", "components": [{"type": "Probe", "label": "good"}]},
        {"name": "Odd", "components": [{"type": "Probe", "label": "odd", "typo": true}]}]})");
    bwtest::registerTestTypes();
    Engine engine(f.options());
    // Forgets what was logged while the engine started, so the count below covers this load alone.
    Log::clearTrace();
    EXPECT_FALSE(engine.scenes().loadNow("Half")) << "a build with problems is reported";
    EXPECT_EQ(bwtest::logCount("content error: scenes/Half.json: /Odd: Probe.typo: unknown field"), 1);
    engine.frame(1.0 / 60);
    EXPECT_NE(engine.world().findByPath("/Good"), nullptr);
    // The unknown field is skipped, not the component that carries it: the Probe is still on the
    // object.
    EXPECT_NE(engine.world().findByPath("/Odd")->getComponent<bwtest::Probe>(), nullptr);
}

// Unlike the other content checks, this one uses the test engine's own content instead of a folder
// written here. Each problem becomes a failure of its own with its full line, so one run shows the
// whole list.
TEST(ContentCheck, TheShippedContentIsClean) {
    bwtest::TestEngine t;
    auto ps = t.engine.content().check(t.engine.world());
    for (auto& p : ps)
        ADD_FAILURE() << p.line();
}

namespace {
// The scene that scripts get unless they bring their own: one object, "/Thing", with a Probe for
// the call, expect and set-field commands to work on.
const char* kProbeScene =
    R"({"objects": [{"name": "Thing", "components": [{"type": "Probe", "label": "t"}]}]})";

// Returns what the runner returned and puts what it printed into out. The scene is stored as "S",
// so a script has to start with "scene S" to have anything to work on. The folder is declared
// first and so is destroyed last, after the runner and the engine that use its files.
int runScript(const std::string& text, std::string& out, const char* scene = kProbeScene) {
    Folder f;
    f.write("scenes/S.json", scene);
    f.write("script.scn", text);
    bwtest::registerTestTypes();
    Engine engine(f.options());
    ScenarioRunner runner(engine, (f.path() / "script.scn").string());
    // Capturing starts after the engine is built, so out holds what was printed during the run and
    // nothing from startup. GoogleTest allows one capture at a time, so the matching
    // GetCapturedStdout must follow before the next one begins.
    testing::internal::CaptureStdout();
    int rc = runner.run();
    out = testing::internal::GetCapturedStdout();
    return rc;
}
} // namespace

// Line numbers start at 1 and count blank lines: in "scene S", an empty line, then "click
// /Nowhere", the fault is reported at 3. A script without commands has no line to blame, so its
// message has no number. The number cases cover infinity, NaN, negative, fractional and huge
// values, since text that parses as a number can still be useless as a duration or a count.
TEST(Scenarios, BadLinesEndTheRunWithTheirLineNumber) {
    struct Case {
        const char* script;
        const char* message;
    } cases[] = {
        {"scene S\nfly away\n", ":2: unknown command \"fly\""},
        {"scene S\nexpect text \"unclosed\n", ":2: unterminated quote"},
        {"scene S\nwait soon\n",
         ":2: \"wait\" takes a number of seconds from 0 to 86400 (a day), not \"soon\""},
        {"scene S\nwait 1e9\n", ":2: \"wait\" takes a number of seconds"},
        {"scene S\nwait inf\n", ":2: \"wait\" takes a number of seconds"},
        {"scene S\nwait nan\n", ":2: \"wait\" takes a number of seconds"},
        {"scene S\nwait -1\n", ":2: \"wait\" takes a number of seconds"},
        {"scene S\nframes 1e12\n", ":2: \"frames\" takes a whole number from 0 to 5184000"},
        {"scene S\nframes -5\n", ":2: \"frames\" takes a whole number"},
        {"scene S\nframes 2.5\n", ":2: \"frames\" takes a whole number"},
        {"scene S\nhold space inf\n", ":2: \"hold\" takes a number of seconds"},
        {"scene S\ndrag /Thing /Thing 1e300\n", ":2: \"drag\" takes a number of seconds"},
        {"scene S\nexpect timescale nan\n", ":2: expect timescale needs a number"},
        {"scene S\ncall Probe HitWith 1e20\n", ":2: HitWith takes a whole number"},
        {"", ": no commands"},
        {"# only a comment\n\n", ": no commands"},
        {"scene S\n\nclick /Nowhere\n", ":3: no object at \"/Nowhere\""},
        {"scene S\ncall Nothing Hit\n", ":2: unknown component type \"Nothing\""},
        {"scene S\ncall Probe Fly\n", ":2: Probe has no operation \"Fly\""},
        {"scene S\ncall Probe HitWith many\n", ":2: HitWith takes a whole number"},
        {"scene S\nset-field Probe wings 2\n", ":2: Probe has no field \"wings\""},
        {"scene Nope\n", ":1: no scene \"Nope\""},
        {"scene S\nkey f12\n", ":2: unknown key \"f12\""},
    };
    // The exit code only has to differ from 0 here; the message is what tells the cases apart.
    // Both the script and the output are printed on failure, because the table gives no other clue
    // to the case.
    for (const Case& c : cases) {
        std::string out;
        EXPECT_NE(runScript(c.script, out), 0) << c.script;
        EXPECT_NE(out.find(c.message), std::string::npos) << "for\n" << c.script << "got\n" << out;
    }
}

// A scenario path that names a folder or nothing is a failed run, not an empty pass.
TEST(Scenarios, AFolderOrAMissingFileIsAFailedRun) {
    bwtest::TempDir dir;
    Engine engine(Folder().options());
    // The first path is an existing folder, the second a name inside it that was never created.
    for (const fs::path& file : {dir.path(), dir.path() / "missing.scn"}) {
        ScenarioRunner runner(engine, file.string());
        testing::internal::CaptureStdout();
        EXPECT_EQ(runner.run(), 1) << file;
        std::string out = testing::internal::GetCapturedStdout();
        // The expected wording depends on which of the two paths this is, so a folder must not be
        // reported merely as unreadable.
        EXPECT_NE(out.find(fs::is_directory(file) ? "is a folder, not a scenario script" : "cannot be read"),
                  std::string::npos)
            << out;
    }
}

// A canvas with a half-filled, half-transparent panel whose button takes no input, and a faded group.
const char* kPanelScene = R"({"objects": [{"name": "Canvas", "components": [
      {"type": "Canvas", "sortingOrder": 3}, {"type": "RectTransform", "size": [1920, 1080]}],
    "children": [
      {"name": "Panel", "components": [{"type": "RectTransform", "size": [200, 100]},
        {"type": "Image", "color": "#ffffff99", "fillAmount": 0.25}, {"type": "Button", "interactable": false}]},
      {"name": "Group", "components": [{"type": "RectTransform"}, {"type": "CanvasGroup", "alpha": 0.3}]}]}]})";

// Properties are read from the registered fields of the object's components: by the short names
// scripts have always used, by field name, or by type and field.
TEST(Scenarios, ExpectPropReadsRegisteredFields) {
    // The same value is read under several names. "alpha" depends on the object: on Panel it is
    // the alpha of the image's colour, on Group that of the CanvasGroup. The colour "#ffffff99"
    // has alpha 0x99, which is 153, and 153 / 255 = 0.6; the extra 0.01 on those lines is the
    // tolerance allowed.
    std::string out;
    int rc = runScript("scene S\n"
                       "expect prop /Canvas/Panel fill 0.25\n"
                       "expect prop /Canvas/Panel Image.fillAmount 0.25\n"
                       "expect prop /Canvas/Panel fillAmount 0.25\n"
                       "expect prop /Canvas/Panel alpha 0.6 0.01\n"
                       "expect prop /Canvas/Panel Image.color.a 0.6 0.01\n"
                       "expect prop /Canvas/Panel interactable false\n"
                       "expect prop /Canvas/Group alpha 0.3\n"
                       "expect prop /Canvas sorting 3\n"
                       "expect prop /Canvas/Panel Button.enabled true\n"
                       "expect prop /Canvas/Panel RectTransform.size.x 200\n",
                       out, kPanelScene);
    EXPECT_EQ(rc, 0) << out;
    // The script has ten expect lines. Checking the sum as well as the exit code shows that all of
    // them were evaluated and none was passed over.
    EXPECT_NE(out.find("10 passed, 0 failed"), std::string::npos) << out;
}

// A wrong value, a field that is not one number and a name that cannot be found get different
// messages. "fill" is a property of Panel but not of Group, because Group has no Image: what a
// name means depends on the object's components. A whole colour has four numbers, so a script must
// pick one, as in Image.color.a.
TEST(Scenarios, ExpectPropSaysWhatItReadOrWhyItCannot) {
    const std::pair<const char*, const char*> cases[] = {
        {"expect prop /Canvas/Panel fill 0.5\n", "expectation failed: /Canvas/Panel fill is 0.25"},
        {"expect prop /Canvas/Panel Image.color 1\n",
         "Image.color is 1,1,1,0.6, not one number for Image.color"},
        {"expect prop /Canvas/Panel nonsense 1\n", "/Canvas/Panel has no property \"nonsense\""},
        {"expect prop /Canvas/Group fill 1\n", "/Canvas/Group has no property \"fill\""},
        {"expect prop /Canvas/Panel local.q 1\n", "unknown property \"local.q\""},
    };
    for (const auto& [line, says] : cases) {
        std::string out;
        // Every script holds a single expectation that cannot be met, so the result is exactly 1.
        EXPECT_EQ(runScript(std::string("scene S\n") + line, out, kPanelScene), 1) << line;
        EXPECT_NE(out.find(says), std::string::npos) << line << out;
    }
}

TEST(Scenarios, ExpectationsCountAndTheLastLineSumsUp) {
    std::string out;
    int rc = runScript("scene S\ncall Probe HitWith 3\nexpect field Probe hits 3\nexpect field Probe hits 4\n"
                       "expect active /Thing\n",
                       out);
    EXPECT_EQ(rc, 1);
    EXPECT_NE(out.find(":4: expectation failed: Probe.hits is 3"), std::string::npos) << out;
    EXPECT_NE(out.find("2 passed, 1 failed\n"), std::string::npos) << out;
}

// These scenes are valid JSON with the wrong kind of value in some place, such as a number for a
// name or a text for a list. The check has to come back with problems instead of throwing on the
// first unexpected type.
TEST(ContentCheck, OddlyShapedObjectsAreReportedNotFatal) {
    const char* scenes[] = {
        R"({"objects": [{"name": 5}]})",
        R"({"objects": [{"name": "A", "components": {"type": "Probe"}}]})",
        R"({"objects": [{"name": "A", "children": "B"}]})",
        R"({"objects": [{"name": "A", "template": 3}]})",
        R"({"objects": [{"name": "A", "template": "t", "override": [1]}]})",
        R"({"objects": [{"name": "A", "template": "t", "override": {"Probe": 4, "Nope:Image": {}}}]})",
        R"({"objects": [{"name": "A", "position": "here", "rotation": [1], "scale": true, "active": 1, "tag": 2}]})",
        R"({"objects": [{"name": "A", "components": [{"type": 7}, 5, {"type": "Probe", "enabled": "yes"}]}]})",
        R"({"objects": [{"name": "A", "components": [{"type": "Button", "onClick": [{"target": 1}, 2]}]}]})",
        R"({"objects": 4})",
        R"([1, 2])",
        R"({"objects": [{"name": "Self", "template": "loop"}]})",
    };
    for (const char* scene : scenes) {
        Folder f;
        // A sound template, so that in the override cases the shape of the override is at fault
        // and not a missing template.
        f.write("templates/t.json", R"({"name": "T", "components": [{"type": "Probe"}]})");
        // This template contains itself, so expanding it without a stop would never end.
        f.write("templates/loop.json",
                R"({"name": "L", "children": [{"name": "Again", "template": "loop"}]})");
        f.write("scenes/S.json", scene);
        bwtest::registerTestTypes();
        Engine engine(f.options());
        auto ps = engine.content().check(engine.world());
        bool aboutS = false;
        for (auto& p : ps)
            aboutS |= p.file == "scenes/S.json" || p.file == "templates/loop.json";
        EXPECT_TRUE(aboutS) << scene;
        // Checked again for every shape, because giving up halfway through an object is where a
        // half-built one could stay in the world.
        EXPECT_EQ(engine.world().validate(), "") << scene;
    }
}

TEST(ContentCheck, AnOverrideReferenceIsRelativeToItsOwnCopy) {
    Folder f;
    f.write("templates/t.json",
            R"({"name": "T", "components": [{"type": "Toggle"}], "children": [{"name": "C"}]})");
    f.write("scenes/S.json", R"({"objects": [
        {"name": "A", "template": "t", "override": {"Toggle": {"checkmark": "C"}}},
        {"name": "B", "template": "t"}]})");
    bwtest::registerTestTypes();
    Engine engine(f.options());
    ASSERT_TRUE(engine.scenes().loadNow("S"));
    GameObject* mark = engine.world().findByPath("/A")->getComponent<Toggle>()->checkmark.get();
    // An assertion rather than an expectation, since the next line would follow a null pointer.
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->path(), "/A/C");
}

// A copy placed inside a world can name the world's other objects by stepping out of itself with "..";
// stepping out past the top finds nothing and says so.
TEST(ContentCheck, ARelativeReferenceStepsOutOfItsCopyWithDotDot) {
    Folder f;
    f.write("templates/t.json",
            R"({"name": "T", "components": [{"type": "Toggle"}], "children": [{"name": "C"}]})");
    f.write("templates/w.json", R"({"name": "W", "children": [
        {"name": "A", "template": "t", "override": {"Toggle": {"checkmark": "../Elsewhere/D"}}},
        {"name": "Elsewhere", "children": [{"name": "D"}]}]})");
    // From "/Lost" the first ".." already reaches the top of the scene, and the second has nowhere
    // left to go.
    f.write("scenes/S.json", R"({"objects": [
        {"name": "World", "template": "w"},
        {"name": "Lost", "template": "t", "override": {"Toggle": {"checkmark": "../../D"}}}]})");
    bwtest::registerTestTypes();
    Engine engine(f.options());
    // "/Lost" names nothing, so the load reports a problem; the rest of the scene is built.
    EXPECT_FALSE(engine.scenes().loadNow("S"));
    GameObject* mark = engine.world().findByPath("/World/A")->getComponent<Toggle>()->checkmark.get();
    ASSERT_NE(mark, nullptr);
    // Seen from "/World/A", ".." leads to "/World", and "Elsewhere/D" goes down from there.
    EXPECT_EQ(mark->path(), "/World/Elsewhere/D");
    auto ps = engine.content().check(engine.world());
    // The message repeats the reference as it was written, so it can be searched for in the file.
    EXPECT_TRUE(has(ps, "scenes/S.json", "/Lost", "Toggle.checkmark", "no object at \"../../D\""));
}

// A reference names the first object on its path in hierarchy order, also when an earlier object
// of the same name has no such child.
TEST(ContentCheck, AReferenceNamesTheFirstMatchInHierarchyOrder) {
    Folder f;
    // The first "A" has a "B" without a "C", so the search for "/A/B/C" has to back out of it and
    // try the second "A". The tags tell the namesakes apart, as their paths are equal.
    f.write("scenes/S.json", R"({"objects": [
        {"name": "A", "tag": "first", "children": [{"name": "B", "tag": "first"}]},
        {"name": "A", "tag": "second", "children": [{"name": "B", "tag": "second", "children": [{"name": "C"}]}]},
        {"name": "M", "components": [{"type": "GameManager", "pnPause": "/A/B/C", "pnGamePlay": "/A/B",
                                      "pnGameOver": "/A"}]}]})");
    bwtest::registerTestTypes();
    Engine engine(f.options());
    engine.scenes().loadNow("S");
    auto* gm = engine.world().findObjectOfType<GameManager>();
    ASSERT_NE(gm, nullptr);
    ASSERT_NE(gm->pnPause.get(), nullptr);
    // pnPause is "C", so its parent is the "B" it was found under, the second one.
    EXPECT_EQ(gm->pnPause->parent()->tag(), "second");
    // The shorter paths already match in the first "A", so they stop there.
    EXPECT_EQ(gm->pnGamePlay->tag(), "first");
    EXPECT_EQ(gm->pnGameOver->tag(), "first");
}

// A file above the size cap is refused with one line before a byte of it is read.
TEST(ContentCheck, AFileAboveTheSizeCapIsRefusedUnread) {
    Folder f;
    f.write("scenes/S.json", R"({"objects": []})");
    f.write("scenes/Huge.json", "");
    // The limit itself is allowed, so the file is one byte longer: 64 * 1024 * 1024 + 1 =
    // 67108865, the number in the message below.
    fs::resize_file(f.path() / "scenes" / "Huge.json", Content::kMaxFileBytes + 1); // sparse: no disk used
    bwtest::registerTestTypes();
    Engine engine(f.options());
    auto ps = engine.content().check(engine.world());
    // Exactly one problem: the file is filled with zero bytes, so parsing it as well would have
    // added a complaint about malformed JSON.
    ASSERT_EQ(ps.size(), 1u);
    EXPECT_EQ(ps[0].line(), "content error: scenes/Huge.json: is 67108865 bytes, more than the 64 MB a "
                            "content file may have; not read");
}

// What a file builds into is worked out once and kept, whether the engine prepared it ahead or a
// build asked first: every later build makes the same objects and references and reports the same
// problems. A file that could not be read is read again next time, so mending it mends the next
// build instead of the failure being kept.
TEST(ContentCheck, KeptPlansBuildTheSameEachTimeAndAnUnreadFileIsTriedAgain) {
    Folder f;
    f.write("templates/kid.json", R"({"name": "Kid", "components": [{"type": "Probe", "label": "kid", "typo": 1}]})");
    f.write("templates/broken.json", R"({"name": )");
    f.write("scenes/S.json", R"({"objects": [
        {"name": "Holder", "template": "kid", "override": {"Probe": {"label": "held"}}},
        {"name": "Other", "template": "broken"},
        {"name": "M", "components": [{"type": "GameManager", "pnPause": "/Holder"}]}]})");
    bwtest::registerTestTypes();
    // A template's problem is reported under the path of the object being built from it. Inside
    // the scene the copy is called "/Holder"; built by itself further down, the same typo is
    // reported at "/Kid".
    const std::string typo = "content error: templates/kid.json: /Holder: Probe.typo: unknown field";
    const std::string unread = "content error: templates/broken.json: malformed JSON";
    for (bool ahead : {false, true}) {
        SCOPED_TRACE(ahead ? "prepared ahead" : "planned on first use");
        // The previous pass ended by mending this file, so it is broken again, and before the
        // engine is made, so that preparing ahead also meets the broken text.
        f.write("templates/broken.json", R"({"name": )");
        EngineOptions o = f.options();
        o.prepareAhead = ahead;
        Engine engine(o);
        // The second round builds from what the first one kept. It must log each problem once
        // more, neither staying silent nor repeating it.
        for (int round = 0; round < 2; ++round) {
            Log::clearTrace();
            EXPECT_FALSE(engine.scenes().loadNow("S"));
            EXPECT_EQ(bwtest::logCount(typo), 1);
            // Compared by its beginning only, as the line may go on after these words.
            EXPECT_EQ(bwtest::logCountStartingWith(unread), 1);
            auto* gm = engine.world().findObjectOfType<GameManager>();
            ASSERT_NE(gm, nullptr);
            ASSERT_NE(gm->pnPause.get(), nullptr);
            // The scene's override wins over the template's own label "kid", in the second round
            // too.
            EXPECT_EQ(gm->pnPause->getComponent<bwtest::Probe>()->label, "held");
            // With its template unreadable, the object is left out altogether.
            EXPECT_EQ(engine.world().findByPath("/Other"), nullptr);
        }
        Log::clearTrace();
        EXPECT_NE(engine.content().instantiate(engine.world(), "kid", {}, glm::quat(1, 0, 0, 0)), nullptr);
        EXPECT_EQ(bwtest::logCount("content error: templates/kid.json: /Kid: Probe.typo: unknown field"), 1);
        // Mended while the same engine keeps running: the next load has to read the file again
        // without being told of the change.
        f.write("templates/broken.json", R"({"name": "Mended"})");
        Log::clearTrace();
        EXPECT_FALSE(engine.scenes().loadNow("S")) << "the typo is still there";
        EXPECT_EQ(bwtest::logCountStartingWith(unread), 0);
        // The object goes by the name the scene gives it, "Other", not by the template's "Mended".
        EXPECT_NE(engine.world().findByPath("/Other"), nullptr);
    }
}
