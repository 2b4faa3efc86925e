#pragma once
#include "audio/audio.h"

#include <memory>

namespace bw {

/// Opens the default SDL audio device and plays the synthesised clips of `content` on it.
/// Returns nullptr (after one log line) when there is no audio device; keep the recording base
/// class then. Window focus changes go to Audio::setFocusPaused.
std::unique_ptr<Audio> openDeviceAudio(const Content& content);

} // namespace bw
