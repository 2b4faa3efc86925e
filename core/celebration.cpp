/*
 * Runs the win effects as tweens and timed calls that onEnable starts together, so nothing here
 * updates per frame. onEnable hides the card, queues ShowCard, pops the stars and throws the
 * confetti; hidden_ and cardScale_ carry the card's state over to ShowCard. Each piece of confetti
 * takes its look, path and lifetime from its index through spread.
 */
#include "core/celebration.h"

#include "scene/object.h"
#include "scene/world.h"
#include "tween/tweens.h"
#include "ui/ui.h"

#include <array>
#include <cmath>
#include <cstdint>

namespace bw {
namespace {

constexpr std::array<Color, 6> kColours{Color{1, 0.82f, 0.25f}, Color{0.91f, 0.27f, 0.33f}, Color{0.3f, 0.69f, 0.31f},
                                        Color{0.16f, 0.63f, 0.85f}, Color{0.56f, 0.36f, 0.84f},
                                        Color{1, 0.55f, 0.18f}};

// The same shower every time: a small fixed sequence, not the game's randomness.
float spread(uint32_t i, uint32_t salt) {
    // Unsigned arithmetic wraps, so the hash repeats on each run. i picks the piece and salt the
    // property; the result runs from 0 to 0.9999, never 1.
    uint32_t h = (i + 1) * 2654435761u ^ salt * 40503u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return float(h % 10000) / 10000.f;
}

} // namespace

void Celebration::onEnable() {
    Tweens& tweens = gameObject().world().service<Tweens>();
    if (GameObject* c = card.get()) {
        // While the card still waits for ShowCard, a second enable keeps the scale already taken.
        if (!hidden_) cardScale_ = c->transform().localScale();
        hidden_ = true;
        c->setActive(false);
        invoke("ShowCard", cardDelay);
    }
    for (size_t i = 0; i < stars.size(); ++i) {
        GameObject* star = stars[i].get();
        if (!star) continue;
        star->transform().setLocalScale({0, 0, 1});
        // Star i starts at 0.25 + 0.3 * i seconds: the third at 0.85, done at 1.35, just before
        // the default cardDelay of 1.4.
        tweens.scale(*star, 1.0f, 0.5).ease(Ease::OutBounce).delay(0.25 + 0.3 * double(i));
    }
    throwConfetti();
}

void Celebration::throwConfetti() {
    World& world = gameObject().world();
    for (const ObjRef& p : pieces_)
        if (GameObject* o = p.get()) world.destroy(*o);
    pieces_.clear();
    Tweens& tweens = gameObject().world().service<Tweens>();
    // The panel stretches over the whole canvas: the pieces start above its top edge and fall
    // below its bottom one, spread over its width.
    glm::vec2 size{1920, 1080};
    // A rect with no width keeps the fallback size; a width of 0 would start all pieces at x = 0.
    if (auto* r = gameObject().getComponent<RectTransform>(); r && r->rectSize().x > 0) size = r->rectSize();
    for (int i = 0; i < confetti; ++i) {
        uint32_t k = uint32_t(i);
        GameObject& piece = world.create("Confetti", &gameObject());
        auto& rect = piece.addComponent<RectTransform>();
        bool round = k % 3 == 0;
        rect.size = round ? glm::vec2{22, 22} : glm::vec2{16 + 14 * spread(k, 1), 30 + 16 * spread(k, 2)};
        auto& image = piece.addComponent<Image>();
        image.color = kColours[k % kColours.size()];
        image.cornerRadius = round ? 11 : 3;
        image.raycastTarget = false;
        float x = (spread(k, 3) - 0.5f) * size.x;
        float drift = (spread(k, 4) - 0.5f) * 300;
        // At a height of 1080 the pieces start between 580 and 780 and end at -600.
        rect.setAnchoredPosition({x, size.y * 0.5f + 40 + 200 * spread(k, 5)});
        world.activate(piece);
        double delay = 0.6 * spread(k, 6);
        double fall = confettiSeconds * (0.8 + 0.4 * spread(k, 7));
        tweens.anchored(piece, {x + drift, -size.y * 0.5f - 60}, fall).ease(Ease::Linear).delay(delay);
        float turn = 360 + 540 * spread(k, 8);
        tweens.rotate(piece, {0, 0, spread(k, 9) < 0.5f ? turn : -turn}, fall).ease(Ease::Linear).delay(delay);
        // Removal trails the fall by 0.1 s: with the default 2.4 s a piece is gone 3.58 s after
        // the throw at the latest.
        world.destroy(piece, delay + fall + 0.1);
        pieces_.emplace_back(&piece);
    }
}

void Celebration::ShowCard() {
    GameObject* c = card.get();
    if (!c) return;
    hidden_ = false;
    c->transform().setLocalScale(cardScale_ * 0.3f);
    c->setActive(true);
    gameObject().world().service<Tweens>().scale(*c, cardScale_, 0.45).ease(Ease::OutBounce);
}

// The op name is the string onEnable gives to invoke, so the two must change together.
void Celebration::reflect(TypeBuilder<Celebration>& t) {
    t.field("card", &Celebration::card)
        .field("stars", &Celebration::stars)
        .field("confetti", &Celebration::confetti)
        .field("confettiSeconds", &Celebration::confettiSeconds)
        .field("cardDelay", &Celebration::cardDelay)
        .op("ShowCard", &Celebration::ShowCard);
}

} // namespace bw
