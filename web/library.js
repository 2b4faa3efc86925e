// Page helpers that the SDL2 build from its Debian source calls from its audio code; emscripten's
// own SDL port would bring them in, this build asks for them here.
mergeInto(LibraryManager.library, {
  bw_include_sdl_audio_helpers__deps: ["$autoResumeAudioContext", "$dynCall"],
  bw_include_sdl_audio_helpers: function () {},
});
