#pragma once
#include "scene/component.h"
#include "scene/refs.h"
#include "scene/registry.h"
#include "time/routine.h"
#include "ui/ui.h"

#include <string>

namespace bw {

/// The roll that ends the last mission: hides the mission's interface, flashes the fade screen,
/// scrolls the names up, flashes again and leaves the closing screen. Its object's children are, in
/// this order: the credits panel (whose first child is the scrolling block), the fade screen and
/// the closing screen.
class Credits : public Component {
public:
    ObjRef gameplay;
    ObjRef fireControsl;
    ObjRef progress;
    std::string developer;
    std::string graphicArtist;
    std::string QAEngineer;
    std::string CTO;
    CompRef<Text> develperName;
    CompRef<Text> CGArtistName;
    CompRef<Text> QAEngineerName;
    CompRef<Text> CTOName;
    ObjRef credits;
    ObjRef animateText;
    ObjRef fadInFadOutScreen;
    ObjRef finalScreen;

    /// Flashes the fade screen: on, its clip, a grow to twice its size, off again.
    void BlinkingScreen();
    /// Shows the credits panel and scrolls the names up; a flash and the closing screen follow.
    void AnimateTextPart();
    void ShowFinalScreen();

    void start() override;
    static void reflect(TypeBuilder<Credits>& t);
};

/// Types a message into a text label one character (16-bit unit) at a time.
class KolviAutoType : public Component {
public:
    float letterPause = 0.2f;
    std::string message;

    /// Clears `txt` and types `messg` into it.
    void typeText(Text& txt, const std::string& messg);
    /// Types the current `message` into the label on `target` (content and scenarios name objects).
    void TypeMessageInto(GameObject& target);

    static void reflect(TypeBuilder<KolviAutoType>& t);

private:
    Routine TypeText(CompRef<Text> txt);
};

} // namespace bw
