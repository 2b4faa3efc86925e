#!/usr/bin/env bash
# How long a launch takes to show its first frame (the splash, fully drawn) in a window: from just
# before the game is started to the first image it sends to the X server, timed from outside
# (bench/swap_clock.c), over several launches on a virtual display that is already up. Prints each
# launch and the median. Without a GPU, run it on Mesa's software rasteriser:
#   LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe LP_NUM_THREADS=4 taskset -c 0-3 bench/first_frame.sh
# Further game binaries after the count are launched in turn with the first (A B A B ...), so a
# machine whose speed drifts moves them alike; each gets its own median.
# Usage: bench/first_frame.sh [build/bulwark] [launches] [other/bulwark ...]   (game flags in BULWARK_FLAGS)
set -euo pipefail
cd "$(dirname "$0")/.."
games=("$(realpath "${1:-build/bulwark}")")
launches="${2:-5}"
for other in "${@:3}"; do games+=("$(realpath "$other")"); done
scratch="$(mktemp -d)"
display=":$((200 + RANDOM % 500))"
Xvfb "$display" -screen 0 1280x720x24 -nolisten tcp > "$scratch/xvfb.log" 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2> /dev/null; wait "$xvfb" 2> /dev/null; rm -rf "$scratch"' EXIT
cc -O2 -shared -fPIC -o "$scratch/swap_clock.so" bench/swap_clock.c -ldl
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done

DISPLAY="$display" SCRATCH="$scratch" LAUNCHES="$launches" python3 - "${games[@]}" <<'PY'
import os, signal, statistics, subprocess, sys, time
scratch, games = os.environ["SCRATCH"], sys.argv[1:]
flags = os.environ.get("BULWARK_FLAGS", "").split()
times = {game: [] for game in games}
for i in range(int(os.environ["LAUNCHES"])):
    for g, game in enumerate(games):
        clock = f"{scratch}/clock-{i}-{g}.txt"
        env = dict(os.environ, SWAP_CLOCK_FILE=clock, LD_PRELOAD=f"{scratch}/swap_clock.so")
        began = time.monotonic()  # the clock swap_clock.c reads
        game_run = subprocess.Popen([game, "--store", f"{scratch}/store-{i}-{g}", *flags], env=env,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(1.5)
        game_run.send_signal(signal.SIGTERM)
        game_run.wait(timeout=30)
        with open(clock) as f:
            first = f.readline().strip()
        if not first:
            raise SystemExit(f"{game}, launch {i + 1}: no frame was shown")
        times[game].append((float(first) - began) * 1000)
        name = f"{game}: " if len(games) > 1 else ""
        print(f"{name}launch {i + 1}: first frame {times[game][-1]:.0f} ms after launch")
for game in games:
    name = f"{game}: " if len(games) > 1 else ""
    print(f"{name}median of {len(times[game])}: {statistics.median(times[game]):.0f} ms")
PY
