/*
 * Reads the command line into an options record and derives the engine's options from it,
 * including the folder for stored progress. Parsing goes through the arguments once from left to
 * right and stops at the first error, leaving a message for the caller to print. The choice of
 * folder is split in two: one function gathers the environment and the user's database entry, the
 * other decides from plain values and touches nothing outside them.
 */
#include "app/options.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <unistd.h>

namespace bw {

// This text is written by hand and not built from parseOptions, so a new flag has to be added in
// both places.
const char* usageText() {
    return "usage: bulwark [options]\n"
           "  (no options)          the game in a window (falls back to --headless without a display)\n"
           "  --headless            no window, no audio device, fixed 1/60 s frames\n"
           "  --store DIR           where the progress store lives (default: $XDG_DATA_HOME/bulwark)\n"
           "  --scene NAME          start in this scene instead of the first\n"
           "  --scenario FILE       run a scenario script, then exit (0 = every expectation held)\n"
           "  --trace FILE          write every log line, with game time and whether the log was on\n"
           "  --settings FILE       settings (promotion server, ad network simulation, bundle id, ...)\n"
           "  --content DIR         read content from DIR instead of the installed content folder\n"
           "  --autoplay [LEVEL|all] the bot plays through the real inputs until the level is complete\n"
           "  --screenshot FILE     write a PNG of the frame after --after SECONDS (default 1), then exit\n"
           "  --window WxH          the window's size in pixels (default 1280x720), e.g. 1024x768 for 4:3\n"
           "  --frame-stats FILE    write a line per frame: its number, logic, physics and submit CPU\n"
           "                        time, and when the GPU had finished it and it was shown (ms)\n"
           "  --check-content       validate all content (or that of --content DIR) and exit\n"
           "  --help | --version\n";
}

bool parseOptions(int argc, char** argv, Options& o, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the next argument as the value of flag `a` and moves `i` past it, so the loop does
        // not read it again as a flag. The next word is accepted whatever it looks like, even with
        // a leading dash.
        auto value = [&](std::string& into) {
            if (i + 1 >= argc) {
                error = a + " needs a value";
                return false;
            }
            into = argv[++i];
            return true;
        };
        if (a == "--help" || a == "-h")
            o.help = true;
        else if (a == "--version")
            o.version = true;
        else if (a == "--check-content")
            o.checkContent = true;
        else if (a == "--headless")
            o.headless = true;
        else if (a == "--store") {
            if (!value(o.store)) return false;
        } else if (a == "--scene") {
            if (!value(o.scene)) return false;
        } else if (a == "--scenario") {
            if (!value(o.scenario)) return false;
        } else if (a == "--trace") {
            if (!value(o.trace)) return false;
        } else if (a == "--settings") {
            if (!value(o.settings)) return false;
        } else if (a == "--content") {
            if (!value(o.content)) return false;
        } else if (a == "--frame-stats") {
            if (!value(o.frameStats)) return false;
        } else if (a == "--screenshot") {
            if (!value(o.screenshot)) return false;
        } else if (a == "--after") {
            std::string v;
            if (!value(v)) return false;
            char* end = nullptr;
            o.after = std::strtod(v.c_str(), &end);
            // `end` stops at the first character that is not part of the number, so "2s" is
            // refused because of the "s".
            if (!end || *end || o.after < 0) {
                error = "--after needs a number of seconds";
                return false;
            }
            o.afterSet = true;
        } else if (a == "--window") {
            std::string v;
            if (!value(v)) return false;
            int w = 0, h = 0;
            char x = 0, rest = 0;
            // The fourth conversion is there to catch trailing text: "1024x768" fills three
            // values, "1024x768p" fills four and "1024" one, and just three is accepted. The count
            // is tested first, so the size limits look at numbers that were really read.
            if (std::sscanf(v.c_str(), "%d%c%d%c", &w, &x, &h, &rest) != 3 || x != 'x' || w < 320 ||
                h < 180 || w > 8192 || h > 8192) {
                error = "--window needs a size like 1024x768 (from 320x180 to 8192x8192)";
                return false;
            }
            o.windowWidth = w;
            o.windowHeight = h;
        } else if (a == "--autoplay") {
            o.autoplaySet = true;
            o.autoplay = "all";
            // The level is optional: a following word is taken unless it starts with a dash, so
            // "--autoplay 3" plays 3 and "--autoplay --headless" keeps "all".
            if (i + 1 < argc && argv[i + 1][0] != '-') o.autoplay = argv[++i];
        } else {
            error = "unknown option " + a;
            return false;
        }
    }
    return true;
}

EngineOptions engineOptions(const Options& o, bool headless) {
    EngineOptions eo;
    eo.contentDir = o.content;
    eo.storeDir = resolveStoreDir(o.store);
    eo.settingsFile = o.settings;
    // Taken from the parameter and not from o.headless, so the caller decides what kind of run
    // this is.
    eo.headless = headless;
    eo.prepareAhead = true;
    return eo;
}

std::string storeDirFrom(const std::string& flag, const char* xdgDataHome, const char* home,
                         const char* userHome) {
    if (!flag.empty()) return flag;
    // Null, empty and relative values all fail this one test; an empty string has its terminator
    // at p[0].
    auto absolute = [](const char* p) { return p && p[0] == '/'; };
    if (absolute(xdgDataHome)) return std::string(xdgDataHome) + "/bulwark";
    const char* base = absolute(home) ? home : absolute(userHome) ? userHome : nullptr;
    if (!base) return "";
    return std::string(base) + "/.local/share/bulwark";
}

std::string resolveStoreDir(const std::string& flag) {
    const char* userHome = nullptr;
    if (const passwd* pw = getpwuid(getuid())) userHome = pw->pw_dir;
    // pw_dir points into storage that a later password lookup may overwrite, so it is used at once
    // and the result is a string of its own.
    std::string dir = storeDirFrom(flag, std::getenv("XDG_DATA_HOME"), std::getenv("HOME"), userHome);
    if (dir.empty())
        std::fprintf(stderr, "bulwark: no home folder to keep progress in (HOME is not set and the user "
                             "has none); progress is kept for this run only\n");
    return dir;
}

} // namespace bw
