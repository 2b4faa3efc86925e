#include "core/progress_bar.h"

#include "app/log.h"
#include "core/game_manager.h"
#include "core/preferences.h"
#include "scene/object.h"
#include "scene/world.h"
#include "tween/tweens.h"

#include <algorithm>
#include <cmath>

namespace bw {

void ProgressBar::start() {
    int level = Preferences::Instance().Level();
    // Levels 6 to 9 end through their own mechanics; the bar is never set up there.
    if (level < 1 || (level > 5 && level != 10)) return;
    // In level 1 the woodcutters switch the bar on when they start.
    if (level != 1) progressBar->setActive(true);
    totalObjects = int(gameObject().world().countActiveWithTag("Interact"));
    // The bar still works without tasks (the first report completes it), but the level is wrong.
    if (totalObjects == 0)
        gameObject().world().reportContentError(
            this, ContentError("no task objects tagged \"Interact\" in level " + std::to_string(level),
                               "totalObjects"));
    currCount = 0;
    percentage = 0;
    progressCount->text = "0%";
    fillImage->fillAmount = 0;
}

void ProgressBar::Progress(int completeValue) {
    ++currCount;
    // With no task counted the share is infinite: the bar fills and the task completes.
    percentage = float(double(currCount) / double(totalObjects) * 100.0);
    // The player never sees "inf": a share beyond counting reads as a full bar.
    progressCount->text = std::isfinite(percentage) ? formatNumber(percentage) : "100";
    float target = std::clamp(percentage / 100.0f, 0.0f, 1.0f);
    gameObject().world().service<Tweens>().fill(fillImage->gameObject(), target, 2.0).onUpdate([this, completeValue] {
        progressCount->text = std::to_string(int(fillImage->fillAmount * 100.0f)) + "%";
        if (percentage >= float(completeValue) && !calonce) {
            calonce = true;
            invoke("WaitInLevelComplete", 2.0);
            // What the player steered for the task may not be steered once it is done.
            if (TaskControls* steered = steeredPart()) steered->taskDone();
        }
    });
}

template <class T, class Test> T* ProgressBar::firstActive(Test test) const {
    T* found = nullptr;
    gameObject().world().forEachObject([&found, &test](GameObject& o) {
        if (!o.activeInHierarchy()) return true;
        for (const auto& c : o.components())
            if (c->isActiveAndEnabled())
                if (T* t = dynamic_cast<T*>(c.get()); t && test(*t)) {
                    found = t;
                    return false;
                }
        return true;
    });
    return found;
}

TaskControls* ProgressBar::steeredPart() const {
    return firstActive<TaskControls>([](TaskControls&) { return true; });
}

bool ProgressBar::endingUnderWay() const {
    return firstActive<LevelEnding>([](LevelEnding& e) { return e.endingUnderWay(); }) != nullptr;
}

void ProgressBar::WaitInLevelComplete() {
    int level = Preferences::Instance().Level();
    if (level != 10) {
        GameManager* gm = gameObject().world().findObjectOfType<GameManager>();
        if (!gm) throw ContentError("no active GameManager to complete the level", "GameManager");
        // A load still flying into place completes the level itself when it lands.
        if (endingUnderWay())
            Log::write("Task done; the level completes when its ending is over");
        else
            gm->LevelComplete();
        if (level == 1) hideObjects->setActive(false);
    } else {
        // After the last mission the credits roll instead of the level-complete panel; the win
        // is kept all the same, for the level strip's star.
        Preferences::Instance().recordWin(Preferences::kLevels);
        level10hideObjects->setActive(false);
        kolviCredits->setActive(true);
    }
    if (level == 4) level4hideobjects->setActive(false);
}

void ProgressBar::reflect(TypeBuilder<ProgressBar>& t) {
    t.field("progressBar", &ProgressBar::progressBar)
        .field("progressCount", &ProgressBar::progressCount)
        .field("fillImage", &ProgressBar::fillImage)
        .field("kolviCredits", &ProgressBar::kolviCredits)
        .field("hideObjects", &ProgressBar::hideObjects)
        .field("level10hideObjects", &ProgressBar::level10hideObjects)
        .field("level4hideobjects", &ProgressBar::level4hideobjects)
        .field("totalObjects", &ProgressBar::totalObjects)
        .field("currCount", &ProgressBar::currCount)
        .field("percentage", &ProgressBar::percentage)
        .field("calonce", &ProgressBar::calonce)
        .op("Progress", &ProgressBar::Progress)
        .op("WaitInLevelComplete", &ProgressBar::WaitInLevelComplete);
}

} // namespace bw
