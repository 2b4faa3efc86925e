#include "support.h"

#include "clock/clock.h"
#include "service/service.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace bw;
using bwtest::events;
using bwtest::indexOf;

namespace {

/// Lives in the world: while one exists, the world's objects are not freed yet.
struct WorldUp : Component {
    static inline int count = 0;
    WorldUp() { ++count; }
    ~WorldUp() override { --count; }
};

/// Notes each hook into the shared event list as "name:hook".
struct Recorder : Service {
    std::string name;
    std::vector<std::string>* gone;
    bool inFlight = false;
    double waited = 0;
    Recorder(std::string n, std::vector<std::string>* g) : name(std::move(n)), gone(g) {}
    ~Recorder() override { gone->push_back(name + (WorldUp::count ? " (world alive)" : "")); }
    void beginFrame(const FrameTimes& t) override {
        events().push_back(name + ":begin " + std::to_string(t.deltaTime));
    }
    void fixedStep(double s) override { events().push_back(name + ":step " + std::to_string(s)); }
    void afterFixedStep() override { events().push_back(name + ":contacts"); }
    void endFrame() override { events().push_back(name + ":end"); }
    bool busy() const override { return inFlight; }
    void wait(double s) override { waited += s; }
};
struct Other : Recorder {
    using Recorder::Recorder;
};

} // namespace

TEST(Services, AreSteppedAtTheirPlacesOfTheFrameInTheOrderAdded) {
    std::vector<std::string> gone;
    {
        bwtest::TestEngine t;
        bwtest::registerOnce<WorldUp>("ServicesTestWorldUp");
        t.engine.world().spawn("up").addComponent<WorldUp>();
        Recorder& a = t.engine.services().add<Recorder>("a", &gone);
        t.engine.services().add<Other>("b", &gone);
        EXPECT_EQ(&t.engine.service<Recorder>(), &a);
        EXPECT_NE(t.engine.findService<Other>(), nullptr);
        EXPECT_THROW(t.engine.services().add<Recorder>("again", &gone), std::logic_error);
        t.probe("p");
        events().clear();
        t.engine.frame(0.05); // two fixed steps of 0.02 s
        const std::string step = "a:step " + std::to_string(Clock::kFixedStep);
        std::vector<std::string> svc;
        for (auto& e : events())
            if (e[0] != 'p') svc.push_back(e);
        EXPECT_EQ(svc, (std::vector<std::string>{
                           "a:begin " + std::to_string(0.05), "b:begin " + std::to_string(0.05), step,
                           "b" + step.substr(1), "a:contacts", "b:contacts", step, "b" + step.substr(1),
                           "a:contacts", "b:contacts", "a:end", "b:end"}));
        EXPECT_LT(indexOf("b:begin " + std::to_string(0.05)), indexOf("p:start"));
        EXPECT_LT(indexOf("b:contacts"), indexOf("p:update")) << "physics before the per-frame calls";
        EXPECT_LT(indexOf("p:late"), indexOf("a:end"));

        // Paused: the frame still begins and ends, but no simulation step is taken.
        events().clear();
        t.engine.clock().setTimeScale(0);
        t.engine.frame(0.05);
        EXPECT_EQ(indexOf(step), -1);
        EXPECT_GE(indexOf("a:end"), 0);

        // Only a busy service is waited on.
        t.engine.waitOnServices(0.01);
        EXPECT_EQ(a.waited, 0);
        a.inFlight = true;
        t.engine.waitOnServices(0.01);
        EXPECT_GT(a.waited, 0);
        EXPECT_LE(a.waited, 0.01);
        EXPECT_EQ(t.engine.service<Other>().waited, 0);
    }
    // Last added first, and only once the objects that may use them are gone.
    EXPECT_EQ(gone, (std::vector<std::string>{"b", "a"}));
}
