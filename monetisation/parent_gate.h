#pragma once
#include "scene/component.h"
#include "scene/refs.h"
#include "scene/registry.h"

#include <functional>
#include <string>

namespace bw {

class Text;

/// The grown-ups' question that stands before anything that leaves the game (a store page, another
/// game, an advert's page): a sum written in words, answered with number buttons. Only a right
/// answer lets the link go; Back, or a wrong answer, keeps the child in the game. One gate lives
/// for the whole run, over every scene and advert.
class ParentGate : public Component {
public:
    CompRef<Text> question;    ///< "What is seven plus five?"
    CompRef<Text> typed;       ///< the digits tapped so far
    CompRef<Text> hint;        ///< says so after a wrong answer
    int first = 0, second = 0; ///< the sum asked
    std::string entry;         ///< the digits tapped so far

    /// Asks the question; `onSolved` runs once, and only after a right answer.
    static void ask(World& world, std::function<void()> onSolved);
    /// Asks the question, then hands `url` to the URL opener (which logs it) only once it is solved.
    static void openLink(World& world, const std::string& url);
    /// The run's gate, made from its template the first time; nullptr without the template.
    static ParentGate* live(World& world);
    ~ParentGate() override;

    void Digit(int digit);
    void Erase();
    /// Checks the answer: right opens the way, wrong asks another sum.
    void Confirm();
    /// Closes the gate without going anywhere.
    void Back();
    void update() override;
    void onDestroy() override;
    static void reflect(TypeBuilder<ParentGate>& t);

private:
    void newQuestion();
    void close();
    std::function<void()> onSolved_;
};

/// A number from 0 to 20 in words ("seven"); the number itself for any other.
std::string numberInWords(int n);

} // namespace bw
