#pragma once
#include "scene/component.h"
#include "scene/refs.h"
#include "scene/registry.h"
#include "ui/ui.h"

namespace bw {

/// The first-start gate of the main menu: a picture for two seconds, then the age slider and the
/// gender toggles. Its object's first child is the picture, the second the age window.
class AgeSelection : public Component {
public:
    ObjRef mainMenu;
    CompRef<Toggle> male;
    CompRef<Toggle> female;
    CompRef<Slider> ageSlider;
    CompRef<Text> txtAge;
    ObjRef splash;
    ObjRef age_Window;

    /// Closes the gate without an answer.
    void SkipAge();
    /// Closes the gate and logs the answer, when a gender was chosen.
    void NextGender();
    /// Brings up the age window after the picture.
    void AgeWindowNOw();
    /// Keeps the two gender toggles from being on together (bound to their value changes).
    void MalePicked();
    void FemalePicked();

    void start() override;
    void update() override;
    static void reflect(TypeBuilder<AgeSelection>& t);

private:
    void countShown();
    /// Lets the adverts, which wait for the answer on a first start, go ahead.
    void answered();
};

} // namespace bw
