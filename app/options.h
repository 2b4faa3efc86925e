#pragma once
#include "engine/engine.h"

#include <string>

namespace bw {

/// The command line of `bulwark`.
struct Options {
    bool help = false, version = false, checkContent = false, headless = false;
    std::string store, scene, scenario, trace, settings, content, autoplay, screenshot, frameStats;
    bool autoplaySet = false, afterSet = false;
    double after = 1.0;
    int windowWidth = 1280, windowHeight = 720; ///< --window WIDTHxHEIGHT
};

/// Parses argv; returns false with `error` set for an unknown flag or a missing value.
bool parseOptions(int argc, char** argv, Options& out, std::string& error);

/// Where the progress store lives: --store, else $XDG_DATA_HOME/bulwark, where an unset, empty or
/// relative XDG_DATA_HOME means $HOME/.local/share; an unset, empty or relative HOME means the
/// user's home folder from the password database. Empty (said on stderr) when there is no home at
/// all: the run keeps its progress in memory rather than in a folder relative to where it started.
std::string resolveStoreDir(const std::string& flag);
/// The same from given values (null for an unset variable); `userHome` is the password database's.
std::string storeDirFrom(const std::string& flag, const char* xdgDataHome, const char* home,
                         const char* userHome);

/// The engine options of a run of the game with these flags.
EngineOptions engineOptions(const Options& o, bool headless);

/// The text of --help.
const char* usageText();

} // namespace bw
