#include "frontend/level_selection.h"

#include "app/app.h"
#include "app/log.h"
#include "clock/clock.h"
#include "core/preferences.h"
#include "frontend/content_refs.h"
#include "frontend/main_menu.h"
#include "scene/object.h"
#include "scene/world.h"
#include "scene_loading/scene_manager.h"
#include "tween/tweens.h"

#include <algorithm>

namespace bw {

void LevelSelection::startDialog(App& app) {
    app.startBusyIndicator(0);
}

void LevelSelection::start() {
    // Each step on its own, so that a missing strip or paging button still leaves the locks right.
    setUpStep(*this, [&] {
        float x = levelPart->transform().localPosition().x;
        firstPageX_ = x;
        segment = x / adjustValue;
        Log::write("Swift Width: " + formatNumber(x));
        sSegment = x / 6.25f;
        Log::write("One Segment: " + formatNumber(sSegment));
    });
    setUpStep(*this, [&] { previous->gameObject().setActive(false); });
    Time::setTimeScale(1);
    // A store that says less than 1 (damaged, or written by hand) still leaves the first level open.
    int unlocked = std::max(1, Preferences::Instance().LevelUnlock());
    for (size_t j = 0; j < levels.size(); ++j) {
        Button* b = levels[j].get();
        if (!b) {
            gameObject().world().reportContentError(this, ContentError("reference is empty", "levels"));
            continue;
        }
        GameObject& o = b->gameObject();
        GameObject* lock = o.child(0);
        bool locked = int(j) + 1 > unlocked;
        b->interactable = !locked;
        if (locked)
            if (Image* image = o.getComponent<Image>()) image->setEnabled(false);
        // A level already won wears the star.
        if (GameObject* done = o.findDescendant("Done"))
            done->setActive(Preferences::Instance().won(int(j) + 1, int(levels.size())));
        if (lock)
            lock->setActive(locked);
        else
            gameObject().world().reportContentError(this,
                                                    ContentError("no lock mark on " + o.path(), "levels"));
    }
}

void LevelSelection::gatePaging() {
    next->interactable = count < 2;
    previous->interactable = count > 0;
}

// Each move goes to its page's own place and ends the one still under way: two relative moves at
// once (a tap back before the strip has settled) would leave it between pages, or a page away
// from the one the arrows are set for.
void LevelSelection::moveStrip(int page, double seconds) {
    Tweens& tweens = gameObject().world().service<Tweens>();
    tweens.kill(stripMove_);
    float x = firstPageX_ - float(page - 1) * segment;
    stripMove_ = tweens.localMoveX(*levelPart, x, seconds).ease(Ease::OutExpo).id();
}

void LevelSelection::BtnNext() {
    gatePaging();
    moveStrip(count + 1, 2);
    ++count;
    next->interactable = false;
    if (count != kLastPage) {
        Log::write("Called");
        startRoutine(WaitInNextPre());
    }
    previous->gameObject().setActive(true);
    next->gameObject().setActive(false);
}

void LevelSelection::BtnPrevious() {
    gatePaging();
    moveStrip(count - 1, 1.8);
    --count;
    previous->interactable = false;
    next->interactable = true;
    if (count != 1) startRoutine(WaitInNextPre());
    previous->gameObject().setActive(false);
    next->gameObject().setActive(true);
}

// Brings back the paging buttons the page shown now has. A wait started by an earlier move may
// end after the strip has come back to an end page (a quick tap back and forth): it must not
// bring back the button that leads off the strip there.
Routine LevelSelection::WaitInNextPre() {
    co_await WaitSeconds{2};
    bool later = count < kLastPage;
    bool earlier = count > 1;
    next->interactable = later;
    previous->interactable = earlier;
    next->gameObject().setActive(later);
    previous->gameObject().setActive(earlier);
}

// A swipe pages the way a press of the paging button would, and only while that button is
// shown and reacting, so a finger can never page past either end.
void LevelSelection::onEndDrag(const PointerEvent& e) {
    float dx = e.position.x - e.pressPosition.x;
    float needed = swipeDistance * float(Screen::of(gameObject().world()).height()) / kReferenceHeight;
    if (std::abs(dx) < needed) return;
    const CompRef<Button>& button = dx < 0 ? next : previous;
    Button* b = button.get();
    if (!b || !b->interactable || !b->gameObject().activeInHierarchy()) return;
    if (MainMenuUI* menu = gameObject().world().findObjectOfType<MainMenuUI>()) menu->PlaySound();
    if (dx < 0)
        BtnNext();
    else
        BtnPrevious();
}

void LevelSelection::loadLevelScreen() {
    loading_ = true;
    gameObject().world().service<SceneManager>().load("LoadingScene");
}

void LevelSelection::btnLevelNo(int levelNo) {
    // The first tap wins: a second tap, in the same frame or while the scene loads, would
    // overwrite the level the loading screen is already bringing up.
    if (loading_) return;
    Preferences::Instance().setLevel(levelNo);
    loadLevelScreen();
    Log::write("Level No: " + std::to_string(levelNo));
}

void LevelSelection::PlayLevel() {
    if (loading_) return;
    PlaySound();
    startDialog(gameObject().world().service<App>());
    loadLevelScreen();
}

void LevelSelection::btn_backToMain() {
    switchOrReport(*this, mainMenu, true, "mainMenu");
    switchOrReport(*this, levelSelection, false, "levelSelection");
}

void LevelSelection::PlaySound() {
    MainMenuUI* menu = gameObject().world().findObjectOfType<MainMenuUI>();
    if (!menu) throw ContentError("no MainMenuUI in the scene to play the click");
    menu->PlaySound();
}

void LevelSelection::reflect(TypeBuilder<LevelSelection>& t) {
    t.field("mainMenu", &LevelSelection::mainMenu)
        .field("levelSelection", &LevelSelection::levelSelection)
        .field("levels", &LevelSelection::levels)
        .field("next", &LevelSelection::next)
        .field("previous", &LevelSelection::previous)
        .field("levelPart", &LevelSelection::levelPart)
        .field("adjustValue", &LevelSelection::adjustValue)
        .field("segment", &LevelSelection::segment)
        .field("sSegment", &LevelSelection::sSegment)
        .field("count", &LevelSelection::count)
        .field("swipeDistance", &LevelSelection::swipeDistance)
        .op("btnLevelNo", &LevelSelection::btnLevelNo)
        .op("PlayLevel", &LevelSelection::PlayLevel)
        .op("BtnNext", &LevelSelection::BtnNext)
        .op("BtnPrevious", &LevelSelection::BtnPrevious)
        .op("btn_backToMain", &LevelSelection::btn_backToMain)
        .op("PlaySound", &LevelSelection::PlaySound);
}

} // namespace bw
