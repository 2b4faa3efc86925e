#!/usr/bin/env bash
# How long a launch takes to show its first frame (the splash, fully drawn) in a window: from just
# before the game is started to the first image it sends to the X server, timed from outside
# (bench/swap_clock.c), over several launches on a virtual display that is already up. Prints each
# launch and the median. Without a GPU, run it on Mesa's software rasteriser:
#   LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe LP_NUM_THREADS=4 taskset -c 0-3 bench/first_frame.sh
# Usage: bench/first_frame.sh [build/bulwark] [launches]   (extra game flags in BULWARK_FLAGS)
set -euo pipefail
cd "$(dirname "$0")/.."
game="$(realpath "${1:-build/bulwark}")"
launches="${2:-5}"
scratch="$(mktemp -d)"
display=":$((200 + RANDOM % 500))"
Xvfb "$display" -screen 0 1280x720x24 -nolisten tcp > "$scratch/xvfb.log" 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2> /dev/null; wait "$xvfb" 2> /dev/null; rm -rf "$scratch"' EXIT
cc -O2 -shared -fPIC -o "$scratch/swap_clock.so" bench/swap_clock.c -ldl
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done

DISPLAY="$display" SCRATCH="$scratch" GAME="$game" LAUNCHES="$launches" python3 - <<'PY'
import os, signal, statistics, subprocess, time
scratch, game = os.environ["SCRATCH"], os.environ["GAME"]
flags = os.environ.get("BULWARK_FLAGS", "").split()
times = []
for i in range(int(os.environ["LAUNCHES"])):
    clock = f"{scratch}/clock-{i}.txt"
    env = dict(os.environ, SWAP_CLOCK_FILE=clock, LD_PRELOAD=f"{scratch}/swap_clock.so")
    began = time.monotonic()  # the clock swap_clock.c reads
    game_run = subprocess.Popen([game, "--store", f"{scratch}/store-{i}", *flags], env=env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(1.5)
    game_run.send_signal(signal.SIGTERM)
    game_run.wait(timeout=30)
    with open(clock) as f:
        first = f.readline().strip()
    if not first:
        raise SystemExit(f"launch {i + 1}: no frame was shown")
    times.append((float(first) - began) * 1000)
    print(f"launch {i + 1}: first frame {times[-1]:.0f} ms after launch")
print(f"median of {len(times)}: {statistics.median(times):.0f} ms")
PY
