/*
 * Plays the closing credits as a chain of timed steps, and types messages into labels bit by bit.
 * Credits::start() hides the mission's interface, fills in the names and schedules a flash and the
 * scroll; the end of the scroll sets off a second flash and then the closing screen. The typing
 * part splits its UTF-8 message into UTF-16 units, which a routine appends to the label as UTF-8
 * again.
 */
#include "frontend/credits.h"

#include "anim/animator.h"
#include "scene/world.h"
#include "frontend/content_refs.h"
#include "scene/object.h"
#include "tween/tweens.h"

namespace bw {

void Credits::start() {
    switchOrReport(*this, progress, false, "progress");
    switchOrReport(*this, gameplay, false, "gameplay");
    switchOrReport(*this, fireControsl, false, "fireControsl");
    setUpStep(*this, [&] { develperName->text = developer; });
    setUpStep(*this, [&] { CGArtistName->text = graphicArtist; });
    setUpStep(*this, [&] { QAEngineerName->text = QAEngineer; });
    setUpStep(*this, [&] { CTOName->text = CTO; });
    // The panels come from the children by place, whatever the fields held.
    GameObject& panel = gameObject().childAt(0);
    credits = ObjRef(&panel);
    animateText = ObjRef(&panel.childAt(0));
    fadInFadOutScreen = ObjRef(&gameObject().childAt(1));
    finalScreen = ObjRef(&gameObject().childAt(2));
    // The flash comes after half a second and the scroll after 3 seconds. Both steps use the child
    // references set above without checking them, so those must be in place first.
    invoke("BlinkingScreen", 0.5);
    invoke("AnimateTextPart", 3.0);
}

void Credits::BlinkingScreen() {
    GameObject& fade = *fadInFadOutScreen;
    fade.setActive(true);
    fade.requireComponent<ClipPlayer>("ClipPlayer").Play("FadInOutScreen");
    // The callback holds its own reference instead of the component, and looks the object up again
    // when the tween ends, since it may be gone by then.
    ObjRef screen = fadInFadOutScreen;
    gameObject().world().service<Tweens>().scale(fade, 2.0f, 5).onComplete([screen] {
        if (GameObject* o = screen.get()) o->setActive(false);
    });
}

void Credits::AnimateTextPart() {
    credits->setActive(true);
    gameObject().world().service<Tweens>().localMoveY(*animateText, 972, 10).ease(Ease::Linear).onComplete([this] {
        BlinkingScreen();
        invoke("ShowFinalScreen", 2.0);
    });
}

void Credits::ShowFinalScreen() {
    credits->setActive(false);
    animateText->setActive(false);
    finalScreen->setActive(true);
}

void Credits::reflect(TypeBuilder<Credits>& t) {
    t.field("gameplay", &Credits::gameplay)
        .field("fireControsl", &Credits::fireControsl)
        .field("progress", &Credits::progress)
        .field("developer", &Credits::developer)
        .field("graphicArtist", &Credits::graphicArtist)
        .field("QAEngineer", &Credits::QAEngineer)
        .field("CTO", &Credits::CTO)
        .field("develperName", &Credits::develperName)
        .field("CGArtistName", &Credits::CGArtistName)
        .field("QAEngineerName", &Credits::QAEngineerName)
        .field("CTOName", &Credits::CTOName)
        .field("credits", &Credits::credits)
        .field("animateText", &Credits::animateText)
        .field("fadInFadOutScreen", &Credits::fadInFadOutScreen)
        .field("finalScreen", &Credits::finalScreen)
        .op("BlinkingScreen", &Credits::BlinkingScreen)
        .op("AnimateTextPart", &Credits::AnimateTextPart)
        .op("ShowFinalScreen", &Credits::ShowFinalScreen);
}

namespace {

/// The UTF-16 units of a UTF-8 text (a broken sequence counts as one replacement character).
std::u16string toUtf16(const std::string& s) {
    std::u16string out;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // The lead byte's top bits tell how many bytes follow; -1 marks a byte that cannot start a
        // sequence. For 0xC3 0xA9, 0xC3 >> 5 is 6, so one byte follows: 0x03 shifted left by 6 and
        // joined with 0x29 gives 0xE9.
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        char32_t cp = extra == 0 ? c : extra == 1 ? (c & 0x1f) : extra == 2 ? (c & 0x0f) : (c & 0x07);
        // The sign of `extra` is tested first because size_t(-1) would wrap. The sequence must
        // also end inside the string before the loop reads its bytes.
        bool ok = extra >= 0 && i + size_t(extra) < s.size() + (extra == 0 ? 1 : 0);
        for (int k = 1; ok && k <= extra; ++k) {
            unsigned char cc = static_cast<unsigned char>(s[i + size_t(k)]);
            if ((cc >> 6) != 2) ok = false;
            cp = (cp << 6) | (cc & 0x3f);
        }
        if (!ok || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) {
            out.push_back(u'\ufffd');
            // Skips a single byte, so the next one is tried as a new start and the loop still
            // moves on.
            ++i;
            continue;
        }
        i += size_t(extra) + 1;
        if (cp >= 0x10000) {
            // A value above 0xFFFF needs a pair: 0x1F600 less 0x10000 is 0xF600, whose upper bits
            // 0x3D give 0xD83D and whose low ten bits 0x200 give 0xDE00.
            cp -= 0x10000;
            out.push_back(char16_t(0xd800 + (cp >> 10)));
            out.push_back(char16_t(0xdc00 + (cp & 0x3ff)));
        } else {
            out.push_back(char16_t(cp));
        }
    }
    return out;
}

// Callers should pass a whole character: half of a surrogate pair would come out as three bytes
// that are not valid UTF-8.
void appendUtf8(std::string& s, char32_t cp) {
    if (cp < 0x80) {
        s += char(cp);
    } else if (cp < 0x800) {
        s += char(0xc0 | (cp >> 6));
        s += char(0x80 | (cp & 0x3f));
    } else if (cp < 0x10000) {
        s += char(0xe0 | (cp >> 12));
        s += char(0x80 | ((cp >> 6) & 0x3f));
        s += char(0x80 | (cp & 0x3f));
    } else {
        s += char(0xf0 | (cp >> 18));
        s += char(0x80 | ((cp >> 12) & 0x3f));
        s += char(0x80 | ((cp >> 6) & 0x3f));
        s += char(0x80 | (cp & 0x3f));
    }
}

} // namespace

void KolviAutoType::typeText(Text& txt, const std::string& messg) {
    message = messg;
    txt.text.clear();
    startRoutine(TypeText(CompRef<Text>(&txt)));
}

void KolviAutoType::TypeMessageInto(GameObject& target) {
    typeText(target.requireComponent<Text>("Text"), message);
}

Routine KolviAutoType::TypeText(CompRef<Text> txt) {
    // The routine works on its own converted copy, so a later change of `message` does not alter
    // the text being typed.
    const std::u16string units = toUtf16(message);
    char16_t high = 0;
    for (char16_t u : units) {
        // The label holds UTF-8: the first half of a pair waits one step for its second half,
        // so the text never shows half a character.
        if (u >= 0xd800 && u <= 0xdbff) {
            high = u;
        } else if (u >= 0xdc00 && u <= 0xdfff && high) {
            appendUtf8(txt->text, 0x10000 + ((char32_t(high) - 0xd800) << 10) + (char32_t(u) - 0xdc00));
            high = 0;
        } else {
            appendUtf8(txt->text, u);
            high = 0;
        }
        co_await NextFrame{};
        co_await WaitSeconds{letterPause};
    }
}

void KolviAutoType::reflect(TypeBuilder<KolviAutoType>& t) {
    t.field("letterPause", &KolviAutoType::letterPause)
        .field("message", &KolviAutoType::message)
        .op("TypeMessageInto", &KolviAutoType::TypeMessageInto);
}

} // namespace bw
