/*
 * Puts a sum in words before an action that leaves the game and runs the action only after a right
 * answer. ask() finds or creates the world's gate through live(), stores the action and opens the
 * layer as a modal; Digit() and Erase() edit the entry, and Confirm() or Back() ends the question.
 * update() copies the state into the texts each frame.
 */
#include "monetisation/parent_gate.h"

#include "app/app.h"
#include "app/log.h"
#include "content/content.h"
#include "scene/object.h"
#include "monetisation/singleton.h"
#include "scene/world.h"
#include "ui/event_system.h"
#include "ui/ui.h"

#include <random>

namespace bw {
namespace {
constexpr size_t kMostDigits = 2; // every answer is below 20

int randomIn(int lo, int hi) {
    // Static, so the generator is seeded once and later questions continue its series. Both bounds
    // are included.
    static std::mt19937 rng{std::random_device{}()};
    return std::uniform_int_distribution<int>(lo, hi)(rng);
}
} // namespace

std::string numberInWords(int n) {
    static const char* const kWords[] = {
        "zero",     "one",     "two",     "three",     "four",     "five",     "six",
        "seven",    "eight",   "nine",    "ten",       "eleven",   "twelve",   "thirteen",
        "fourteen", "fifteen", "sixteen", "seventeen", "eighteen", "nineteen", "twenty"};
    if (n < 0 || n > 20) return std::to_string(n);
    return kWords[n];
}

// Only a gate found in the template is registered, so a later call reuses it instead of creating a
// second one.
ParentGate* ParentGate::live(World& w) {
    // The gate outlives scenes; it is registered with its world until it goes.
    if (ParentGate* gate = registeredIn<ParentGate>(w)) return gate;
    GameObject* o = w.service<Content>().instantiate(w, "parent_gate", glm::vec3(0), glm::quat(1, 0, 0, 0), nullptr);
    if (!o) return nullptr;
    w.dontDestroyOnLoad(*o);
    ParentGate* gate = o->getComponentInChildren<ParentGate>(true);
    if (gate) w.provide(gate);
    return gate;
}

ParentGate::~ParentGate() {
    forgetPersistent(*this);
}

void ParentGate::ask(World& world, std::function<void()> onSolved) {
    ParentGate* gate = live(world);
    if (!gate) {
        // Without its question nothing may leave the game: the tap does nothing.
        Log::write("ParentGate: no gate to ask; the link stays closed");
        return;
    }
    // A new question replaces an action still waiting, which then never runs.
    gate->onSolved_ = std::move(onSolved);
    gate->newQuestion();
    // Cleared here and not in newQuestion(), because Confirm() calls that right after writing the
    // hint.
    if (Text* t = gate->hint.get()) t->text.clear();
    GameObject& layer = gate->gameObject();
    layer.setActive(true);
    if (GameObject* root = layer.parent()) root->setActive(true);
    if (EventSystem* events = world.findService<EventSystem>()) events->addModal(layer);
}

void ParentGate::openLink(World& world, const std::string& url) {
    ask(world, [&world, url] { world.service<App>().openUrl(url); });
}

void ParentGate::newQuestion() {
    // The sum lies between 3 + 3 = 6 and 9 + 9 = 18, so two digits are enough.
    first = randomIn(3, 9);
    second = randomIn(3, 9);
    entry.clear();
}

void ParentGate::Digit(int digit) {
    if (digit < 0 || digit > 9 || entry.size() >= kMostDigits) return;
    entry += char('0' + digit);
}

void ParentGate::Erase() {
    if (!entry.empty()) entry.pop_back();
}

void ParentGate::Confirm() {
    // std::stoi throws on an empty string, so this test must come first. With 7 and 5 asked, "12"
    // is right; a leading zero does not matter, as "07" reads as 7.
    if (entry.empty()) return;
    if (std::stoi(entry) != first + second) {
        Log::write("ParentGate: wrong answer");
        if (Text* t = hint.get()) t->text = "That is not it. Here is another one.";
        newQuestion();
        return;
    }
    Log::write("ParentGate: solved");
    // Taken out before close() and run last, so the action may itself call ask() without this call
    // closing the new question. The member is cleared explicitly because a moved-from
    // std::function has an unspecified state.
    auto go = std::move(onSolved_);
    onSolved_ = {};
    close();
    if (go) go();
}

void ParentGate::Back() {
    onSolved_ = {};
    close();
}

// Undoes what ask() opened: the modal entry has to go along with the layer.
void ParentGate::close() {
    entry.clear();
    gameObject().setActive(false);
    if (EventSystem* events = gameObject().world().findService<EventSystem>()) events->removeModal(gameObject());
}

void ParentGate::update() {
    // Drawn from the fields every frame, so a sum set from outside (a test) shows as it is.
    if (Text* q = question.get())
        q->text = "What is " + numberInWords(first) + " plus " + numberInWords(second) + "?";
    if (Text* t = typed.get()) t->text = entry;
}

void ParentGate::onDestroy() {
    onSolved_ = {};
}

void ParentGate::reflect(TypeBuilder<ParentGate>& t) {
    t.field("question", &ParentGate::question)
        .field("typed", &ParentGate::typed)
        .field("hint", &ParentGate::hint)
        .field("first", &ParentGate::first)
        .field("second", &ParentGate::second)
        .field("entry", &ParentGate::entry)
        .op("Digit", &ParentGate::Digit)
        .op("Erase", &ParentGate::Erase)
        .op("Confirm", &ParentGate::Confirm)
        .op("Back", &ParentGate::Back);
}

} // namespace bw
