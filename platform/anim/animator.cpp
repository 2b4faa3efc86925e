#include "anim/animator.h"

#include "app/log.h"
#include "scene/object.h"
#include "time/clock.h"

#include <algorithm>

namespace bw {

void Animator::reflect(TypeBuilder<Animator>& t) {
    t.field("rig", &Animator::rig).field("speed", &Animator::speed);
}

void ClipPlayer::Play(const std::string& name) {
    if (name.empty()) return;
    if (std::find(clips.begin(), clips.end(), name) == clips.end()) {
        throw ContentError("no clip \"" + name + "\" on " + gameObject().path(), "clips");
    }
    clip = name;
    playingSince_[name] = Time::time();
}

void ClipPlayer::Stop(const std::string& name) { playingSince_.erase(name); }

bool ClipPlayer::isPlaying(const std::string& name) const { return playingSince_.count(name) != 0; }

double ClipPlayer::clipTime(const std::string& name) const {
    auto it = playingSince_.find(name);
    return it == playingSince_.end() ? 0 : Time::time() - it->second;
}

void ClipPlayer::reflect(TypeBuilder<ClipPlayer>& t) {
    t.field("clips", &ClipPlayer::clips).field("clip", &ClipPlayer::clip).field("loop", &ClipPlayer::loop);
}

} // namespace bw
