// A child who does not know the way holds arrow keys at random, forward most often. Whatever they
// do, the cart stays on its wheels inside the level's fence, so that it is hardly ever put back.
#include "app/autoplay.h"
#include "engine/engine.h"
#include "input/input.h"
#include "scene/world.h"
#include "support.h"
#include "vehicle/car_controller.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <random>
#include <vector>

using namespace bw;

namespace {

struct Held {
    std::vector<int> keys;
    int weight;
};

// Forward most often, alone or with a turn; sometimes a turn alone or backing up.
const Held kChoices[] = {
    {{Key::Up}, 8},    {{Key::Up, Key::Left}, 4}, {{Key::Up, Key::Right}, 4},  {{Key::Left}, 1},
    {{Key::Right}, 1}, {{Key::Down}, 2},          {{Key::Down, Key::Left}, 1}, {{}, 1}};

struct Mashed {
    int putBack = -1;
    bool fellOut = false;
    float farthest = 0; ///< from where it started, so that the keys are seen to drive it
    double played = 0;  ///< less than asked when the cart happened to arrive
};

Mashed mashKeys(int level, unsigned seed, double seconds) {
    bwtest::TempDir store;
    EngineOptions o = bwtest::testOptions();
    o.storeDir = store.path().string();
    Engine engine(o);
    Mashed result;
    BotLevel::Play play = [&](Bot& bot) {
        CarController* car = nullptr;
        bot.waitUntil([&] { return (car = bot.world().findObjectOfType<CarController>()) != nullptr; });
        bot.seconds(4); // the briefing card covers the screen first
        std::mt19937 random(seed);
        std::vector<int> weights;
        for (const Held& h : kChoices)
            weights.push_back(h.weight);
        std::discrete_distribution<size_t> pick(weights.begin(), weights.end());
        std::uniform_real_distribution<double> hold(0.3, 2.5);
        GameObject& cart = car->gameObject();
        glm::vec3 start = cart.transform().position();
        while (bot.gameTime() < seconds && !bot.levelComplete() && car->canControl) {
            const Held& h = kChoices[pick(random)];
            for (int k : h.keys)
                bot.input().keyDown(k);
            bot.seconds(hold(random));
            for (int k : h.keys)
                bot.input().keyUp(k);
            glm::vec3 at = cart.transform().position();
            if (at.y < -5) result.fellOut = true;
            result.farthest = std::max(result.farthest, glm::distance(at, start));
        }
        result.putBack = car->recoveries();
        result.played = bot.gameTime();
        bot.giveUp("the keys were let go");
    };
    std::string report;
    playLevel(
        engine, level, play, seconds + 60, [&] { engine.frame(1.0 / 60.0); }, report);
    return result;
}

} // namespace

TEST(RandomKeys, ThreeMinutesOfRandomArrowKeysPutTheCartBackAtMostOnce) {
    for (int level : {2, 4, 5, 7, 8}) {
        SCOPED_TRACE(level);
        for (unsigned seed : {1u, 2u, 3u}) {
            SCOPED_TRACE(seed);
            Mashed m = mashKeys(level, seed * 100 + unsigned(level), 180);
            EXPECT_GE(m.putBack, 0) << "the cart was never found";
            EXPECT_LE(m.putBack, 1);
            EXPECT_FALSE(m.fellOut);
            EXPECT_GT(m.farthest, 15.0f) << "the keys hardly moved the cart";
            std::printf(
                "level %d: %.0f s of random keys, cart put back %d times, %.0f m from its start at most\n",
                level, m.played, m.putBack, m.farthest);
        }
    }
}
