#pragma once
#include "scene/component.h"
#include "scene/refs.h"
#include "scene/registry.h"
#include "time/routine.h"
#include "ui/ui.h"

#include <vector>

namespace bw {

class App;

/// The level selection panel: a strip of level buttons that pages left and right (with the paging
/// buttons or a swipe across the panel), locked levels refusing the tap, and the way into a level.
class LevelSelection : public Component {
public:
    ObjRef mainMenu;
    ObjRef levelSelection;
    std::vector<CompRef<Button>> levels;
    CompRef<Button> next;
    CompRef<Button> previous;
    ObjRef levelPart;
    float adjustValue = 1.5f;
    float segment = 0;
    float sSegment = 0;
    int count = 1;
    /// The page of the last level: three levels a page.
    static constexpr int kLastPage = 4;
    /// Screen pixels, at a 1080-pixel-high window, a swipe must cover to turn the page.
    float swipeDistance = 120;

    void btnLevelNo(int levelNo);
    void PlayLevel();
    void BtnNext();
    void BtnPrevious();
    void btn_backToMain();
    /// Plays the menu click through the scene's main menu.
    void PlaySound();
    /// Starts the system's busy spinner in its large style.
    static void startDialog(App& app);

    void start() override;
    void onBeginDrag(const PointerEvent&) override {}
    void onEndDrag(const PointerEvent& e) override;
    static void reflect(TypeBuilder<LevelSelection>& t);

private:
    Routine WaitInNextPre();
    void loadLevelScreen();
    /// Lets the paging buttons react as the page allows before a move.
    void gatePaging();
    /// Moves the strip to that page's place (the first page's is where the strip starts).
    void moveStrip(int page, double seconds);
    bool loading_ = false;
    float firstPageX_ = 0;
    uint64_t stripMove_ = 0;
};

} // namespace bw
