#pragma once
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace bw {

/// Sample rate of every synthesised clip, in frames per second.
inline constexpr int kSynthRate = 44100;

/// Synthesises the clip a recipe names ("click", "chop", "menuTune", ...) as mono samples in [-1, 1]
/// at kSynthRate; the same recipe always gives the same samples. An unknown recipe gives an empty clip.
std::vector<float> synthesiseClip(std::string_view recipe);

/// Converts samples to 16-bit PCM, clamping anything outside [-1, 1].
std::vector<int16_t> toPcm16(std::span<const float> samples);

/// Every recipe synthesiseClip knows.
std::span<const std::string_view> synthRecipes();

} // namespace bw
