/*
 * Drives a model's parts from named parameters, and plays named clips that either act on the
 * object directly or work through those parameters. Setting a parameter only stamps its motion;
 * each update then picks the one to show, moves the blend weights towards it, advances the cycle
 * phases and writes offsets on top of the rest poses captured at the first update. The clip player
 * keeps at most one clip, checks a new one fully before it replaces the old, and leaves idle and
 * walk clips to the animator on the same object.
 */
#include "anim/animator.h"

#include "clock/clock.h"
#include "clock/clock.h"
#include "content/content.h"
#include "scene/object.h"
#include "scene/world.h"
#include "ui/ui.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <numbers>

namespace bw {
namespace {
constexpr float kBlendSeconds = 0.2f;
// Falling over takes longer than changing step, or it reads as a snap.
constexpr float kFallSeconds = 0.7f;

// Moves by at most step and never passes the target, so a weight lands exactly on 0 or 1.
float approach(float value, float target, float step) {
    return value < target ? std::min(target, value + step) : std::max(target, value - step);
}
} // namespace

// ---- Animator ---------------------------------------------------------------------------------

void Animator::SetBool(const std::string& name, bool value) {
    params_[name] = value;
    // Stamps start at 1, which keeps 0 free to mean off. Raise walk (1) and then run (2) and run
    // shows; clear run and walk shows again, as its stamp is still there. Setting a raised
    // parameter to true again gives it a fresh stamp, which puts it in front.
    if (Motion m; motionFromName(name, m)) raisedAt_[size_t(m)] = value ? ++raises_ : 0;
}

// Death while it is raised, otherwise the motion raised last; none when nothing is raised.
std::optional<Motion> Animator::shown() const {
    if (raisedAt_[size_t(Motion::Death)]) return Motion::Death;
    std::optional<Motion> best;
    uint64_t bestAt = 0;
    for (int i = 0; i < kMotionCount; ++i) {
        // Motions that are off hold 0 and cannot pass this strict comparison, so best stays empty
        // when nothing is raised.
        if (raisedAt_[i] > bestAt) {
            best = Motion(i);
            bestAt = raisedAt_[i];
        }
    }
    return best;
}

std::string_view Animator::activeMotion() const {
    std::optional<Motion> m = shown();
    return m ? motionName(*m) : std::string_view();
}

// Parameters are raised in list order, so the last motion in the list is the one shown, unless
// death is among them.
void Animator::awake() {
    for (auto& p : startParameters)
        SetBool(p, true);
}

void Animator::collect(GameObject& o, std::span<const std::string_view> names) {
    for (GameObject* c : o.children()) {
        // A model inside this one (a rider, a carried animal) keeps its own animator's motion.
        if (c->getComponent<Animator>()) continue;
        for (size_t slot = 0; slot < names.size(); ++slot) {
            if (c->name() == names[slot]) {
                Transform& t = c->transform();
                // The pose held at this moment becomes the rest pose that every later offset
                // builds on.
                parts_.push_back({ObjRef(c), slot, t.localPosition(), t.localRotation()});
                break;
            }
        }
        collect(*c, names);
    }
}

// Runs once, at the first update and even while time stands still; parts added below the object
// later are not picked up.
void Animator::bind() {
    parts_.clear();
    collect(gameObject(), rigPartNames(rig));
    bound_ = true;
    atRest_ = true;
}

void Animator::update() {
    if (!bound_) bind();
    float dt = Time::deltaTime() * std::max(0.0f, speed);
    if (dt <= 0) return;

    std::optional<Motion> showing = shown();
    for (int i = 0; i < kMotionCount; ++i) {
        Motion m = Motion(i);
        // An empty showing equals no motion, so with nothing raised every weight heads for 0.
        float target = m == showing ? 1.0f : 0.0f;
        float seconds = m == Motion::Death ? kFallSeconds : kBlendSeconds;
        // With a step of 0.05 s a normal blend moves 0.05 / 0.2 = 0.25 a frame and is done in four
        // frames, while death takes fourteen.
        state_.weight[i] = approach(state_.weight[i], target, dt / seconds);
    }
    // Motions in one group share a phase, which runs at the average of their frequencies weighted
    // by how far each is blended in, so walk passes into run without a jump in the stride. Weights
    // of 0.25 and 0.75 on frequencies of 1 and 2 would give 1.75 cycles a second.
    auto advance = [&](float& phase, std::initializer_list<Motion> motions) {
        float f = 0, w = 0;
        for (Motion m : motions) {
            f += state_.w(m) * motionFrequency(rig, m);
            w += state_.w(m);
        }
        // A cycle that has faded out starts again from its rest pose next time.
        if (w <= 0)
            phase = 0;
        else
            phase = std::fmod(phase + kTwoPi * dt * f / w, kTwoPi);
    };
    advance(state_.locoPhase, {Motion::Walk, Motion::Run});
    advance(state_.actionPhase, {Motion::Work, Motion::Sward});
    advance(state_.idlePhase, {Motion::Idle});

    if (state_.still() && atRest_) return; // nothing to write: others may move the parts meanwhile
    applyPose();
    // The first still frame is written before this turns true, so the parts get their final pose
    // once and are then left alone.
    atRest_ = state_.still();
}

void Animator::applyPose() {
    std::array<PartOffset, kMaxRigParts> offsets{};
    auto names = rigPartNames(rig);
    rigPose(rig, state_, std::span(offsets.data(), names.size()));
    for (const Part& p : parts_) {
        GameObject* o = p.object.get();
        if (!o) continue; // a part that was cut off or destroyed
        const PartOffset& off = offsets[p.slot];
        // Offsets are applied to the stored rest pose, not to the current one, so they do not add
        // up from frame to frame.
        o->transform().setLocalPosition(p.restPosition + off.shift);
        o->transform().setLocalRotation(p.restRotation * quatFromEuler(off.euler));
    }
}

void Animator::reflect(TypeBuilder<Animator>& t) {
    t.field("rig", &Animator::rig)
        .field("speed", &Animator::speed)
        .field("startParameters", &Animator::startParameters);
}

// ---- ClipPlayer -------------------------------------------------------------------------------

void ClipPlayer::Play(const std::string& name) {
    if (name.empty()) return;
    if (std::find(clips.begin(), clips.end(), name) == clips.end()) {
        throw ContentError("no clip \"" + name + "\" on " + gameObject().path(), "clips");
    }
    const Json* def = gameObject().world().service<Content>().asset(AssetKind::AnimClip, name);
    if (!def || !def->is_object()) throw ContentError("no animClip \"" + name + "\" in assets.json", "clips");
    std::string motion = def->value("motion", std::string());
    Playing p{name, Kind::SpinX, Time::time(), def->value("speed", 360.0f), def->value("duration", 1.0f)};
    if (motion == "spinX")
        p.kind = Kind::SpinX;
    else if (motion == "fadeInOut")
        p.kind = Kind::FadeInOut;
    else if (motion == "idle")
        p.kind = Kind::Idle;
    else if (motion == "walk")
        p.kind = Kind::Walk;
    else
        throw ContentError("animClip \"" + name + "\" has an unknown motion \"" + motion + "\"", "clips");

    // Check what the clip drives before anything changes, so a bad clip leaves the player as it was.
    if (p.kind == Kind::FadeInOut) gameObject().requireComponent<Image>("Image");
    Animator* anim = nullptr;
    if (p.kind == Kind::Idle || p.kind == Kind::Walk)
        anim = &gameObject().requireComponent<Animator>("Animator");

    // Stopping first clears a running walk clip's parameter, so it cannot stay raised under a spin
    // or fade.
    if (playing_) Stop(playing_->name);
    clip = name;
    playing_ = p;
    if (anim) {
        // The parameter set to true gets the newest stamp and so wins over any other still raised,
        // except death.
        anim->SetBool("walk", p.kind == Kind::Walk);
        anim->SetBool("idle", p.kind == Kind::Idle);
    }
}

void ClipPlayer::Stop(const std::string& name) {
    if (!isPlaying(name)) return;
    // The name may refer to the string inside playing_, as it does when Play calls this, so it
    // must not be read after the reset.
    Kind kind = playing_->kind;
    playing_.reset();
    if (kind == Kind::Walk) {
        if (auto* anim = gameObject().getComponent<Animator>()) anim->SetBool("walk", false);
    }
}

double ClipPlayer::clipTime(const std::string& name) const {
    return isPlaying(name) ? Time::time() - playing_->startedAt : 0.0;
}

void ClipPlayer::onEnable() {
    if (playOnEnable) Play(clip);
}

void ClipPlayer::update() {
    if (!playing_) return;
    float dt = Time::deltaTime();
    switch (playing_->kind) {
    case Kind::SpinX:
        if (dt > 0) transform().rotateSelf({1, 0, 0}, playing_->speed * dt);
        break;
    case Kind::FadeInOut: {
        Image* image = gameObject().getComponent<Image>();
        if (!image) {
            // Report a removed image once, not every frame.
            playing_.reset();
            throw ContentError("no Image on " + gameObject().path(), "clip");
        }
        // The lower limit keeps a zero or negative duration from dividing by zero or running
        // backwards.
        float duration = std::max(playing_->duration, 1e-3f);
        double u = (Time::time() - playing_->startedAt) / duration;
        if (u >= 1 && !loop) {
            image->color.a = 0;
            playing_.reset();
            break;
        }
        // Keeps only the position within the current round: 3 s into a 2 s looping clip, u goes
        // from 1.5 to 0.5, where the sine is 1 and the alpha is at its peak.
        u -= std::floor(u);
        // Clamping would let a NaN through, so a peak that is not finite counts as 1.
        float peak = std::isfinite(fadePeak) ? std::clamp(fadePeak, 0.0f, 1.0f) : 1.0f;
        image->color.a = peak * float(std::sin(std::numbers::pi * u));
        break;
    }
    case Kind::Idle:
    case Kind::Walk:
        break; // set on the animator when the clip started
    }
}

void ClipPlayer::reflect(TypeBuilder<ClipPlayer>& t) {
    t.field("clips", &ClipPlayer::clips)
        .field("clip", &ClipPlayer::clip)
        .field("loop", &ClipPlayer::loop)
        .field("playOnEnable", &ClipPlayer::playOnEnable)
        .field("fadePeak", &ClipPlayer::fadePeak);
    t.op("Play", &ClipPlayer::Play).op("Stop", &ClipPlayer::Stop);
}

} // namespace bw
