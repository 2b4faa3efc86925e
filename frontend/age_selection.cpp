/*
 * Runs a gate in front of the main menu on the first start. start() finds the picture and the age
 * window among the children, then either opens the menu at once or shows the picture, after which
 * AgeWindowNOw() brings up the questions. SkipAge() or NextGender() closes the window, opens the
 * menu and lets the adverts know through answered(). The stored Splash() counter decides: 0 means
 * the gate is still to be shown.
 */
#include "frontend/age_selection.h"

#include "app/log.h"
#include "core/preferences.h"
#include "frontend/content_refs.h"
#include "monetisation/kolvi_sdk.h"
#include "scene/object.h"
#include "scene/world.h"

#include <limits>

namespace bw {

void AgeSelection::start() {
    splash = ObjRef(gameObject().child(0));
    age_Window = ObjRef(gameObject().child(1));
    if (!splash || !age_Window) {
        // A gate that cannot ask must not keep the child from the menu.
        gameObject().world().reportContentError(
            this, ContentError("the gate needs its picture and its age window as first and second child",
                               "age_Window"));
        switchOrReport(*this, mainMenu, true, "mainMenu");
        answered();
        return;
    }
    // This path needs no answered(): the adverts' pending test set in registerCoreTypes() holds
    // only while Splash() is 0.
    if (Preferences::Instance().Splash() != 0) {
        mainMenu->setActive(true);
        return;
    }
    splash->setActive(true);
    invoke("AgeWindowNOw", 2.0);
    // Counted now, so the gate is not offered again even if the player leaves before answering.
    countShown();
}

void AgeSelection::countShown() {
    Preferences& prefs = Preferences::Instance();
    // Only whether the counter is 0 matters; a damaged store at the top of the range stays there.
    if (prefs.Splash() < std::numeric_limits<int>::max()) prefs.setSplash(prefs.Splash() + 1);
}

void AgeSelection::answered() {
    if (KolviSdk* sdk = KolviSdk::Instance(gameObject().world())) sdk->GateAnswered();
}

void AgeSelection::AgeWindowNOw() {
    age_Window->setActive(true);
    splash->setActive(false);
}

// Switching the other toggle off may call its own handler, but that one finds isOn false and does
// nothing, so the two never chase each other.
void AgeSelection::MalePicked() {
    if (male->isOn) female->setIsOn(false);
}

void AgeSelection::FemalePicked() {
    if (female->isOn) male->setIsOn(false);
}

void AgeSelection::update() {
    GameObject* window = age_Window.get();
    if (window && window->activeInHierarchy()) txtAge->text = formatNumber(ageSlider->value);
}

// On a first start the counter goes from 0 to 1 in start() and to 2 here.
void AgeSelection::SkipAge() {
    switchOrReport(*this, age_Window, false, "age_Window");
    switchOrReport(*this, mainMenu, true, "mainMenu");
    countShown();
    answered();
}

void AgeSelection::NextGender() {
    switchOrReport(*this, age_Window, false, "age_Window");
    switchOrReport(*this, mainMenu, true, "mainMenu");
    answered();
    // With no gender chosen the gate has still closed and the adverts have been told, but nothing
    // more is counted or logged.
    if (!male->isOn && !female->isOn) return;
    countShown();
    std::string age = formatNumber(ageSlider->value);
    Log::write(female->isOn ? "Gender : Female ---- Age : " + age : "Gender : Male ---- Age : " + age);
}

void AgeSelection::reflect(TypeBuilder<AgeSelection>& t) {
    t.field("mainMenu", &AgeSelection::mainMenu)
        .field("male", &AgeSelection::male)
        .field("female", &AgeSelection::female)
        .field("ageSlider", &AgeSelection::ageSlider)
        .field("txtAge", &AgeSelection::txtAge)
        .field("splash", &AgeSelection::splash)
        .field("age_Window", &AgeSelection::age_Window)
        .op("SkipAge", &AgeSelection::SkipAge)
        .op("NextGender", &AgeSelection::NextGender)
        .op("AgeWindowNOw", &AgeSelection::AgeWindowNOw)
        .op("MalePicked", &AgeSelection::MalePicked)
        .op("FemalePicked", &AgeSelection::FemalePicked);
}

} // namespace bw
