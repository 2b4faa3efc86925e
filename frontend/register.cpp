/*
 * Adds the front end's component types to the global registry, each under the name given as a
 * string.
 */
#include "frontend/register.h"

#include "frontend/age_selection.h"
#include "frontend/bar_fill.h"
#include "frontend/content_picture.h"
#include "frontend/credits.h"
#include "frontend/level_selection.h"
#include "frontend/main_menu.h"
#include "frontend/persistent.h"
#include "scene/registry.h"

namespace bw {

void registerFrontendTypes() {
    Registry& r = Registry::global();
    // MainMenuUI stands for the whole batch: once it is found, nothing below runs. Its own add
    // must therefore stay in this list.
    if (r.find("MainMenuUI")) return;
    r.add<SplashScene>("SplashScene");
    r.add<MainMenuUI>("MainMenuUI");
    r.add<DontDestroyOnLoad>("DontDestroyOnLoad");
    r.add<StayAwake>("StayAwake");
    r.add<KeyPressPaused>("KeyPressPaused");
    r.add<LevelSelection>("LevelSelection");
    r.add<AgeSelection>("AgeSelection");
    r.add<Credits>("Credits");
    r.add<KolviAutoType>("KolviAutoType");
    r.add<BarFill>("BarFill");
    r.add<ContentPicture>("ContentPicture");
}

} // namespace bw
