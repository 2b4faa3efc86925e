#!/usr/bin/env bash
# The render bench: the game's real frames, as a player's machine draws them. The bot plays levels
# 1, 3, 9 and 10 (the busiest) in a 1280 x 720 window under a virtual display with the game's own
# settings; each frame is timed to the GPU's finish by the game (--frame-stats) and, from outside,
# by when its image reached the X server (bench/swap_clock.c). Prints the median and 95th percentile
# of both per level. Without a GPU, run it on Mesa's software rasteriser as a cheap phone's stand-in:
#   LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe LP_NUM_THREADS=4 taskset -c 0-3 bench/render.sh
# Usage: bench/render.sh [build/bulwark] [levels...]   (extra game flags in BULWARK_FLAGS)
set -euo pipefail
cd "$(dirname "$0")/.."
game="$(realpath "${1:-build/bulwark}")"
shift || true
levels=("$@")
[ ${#levels[@]} -gt 0 ] || levels=(1 3 9 10)
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
cc -O2 -shared -fPIC -o "$scratch/swap_clock.so" bench/swap_clock.c -ldl

summary() { # label file column (frame-stats) or "clock"
  python3 - "$@" << 'PY'
import statistics, sys
label, path, column = sys.argv[1], sys.argv[2], sys.argv[3]
if column == "clock":
    t = [float(x) for x in open(path)]
    v = [(b - a) * 1000 for a, b in zip(t, t[1:])]
else:
    v = [float(l.split()[int(column)]) for l in open(path) if not l.startswith('#') and l.split()[int(column)] != '-']
v = sorted(v[1:])  # the first frame holds the start-up
if not v:
    sys.exit(f"{label}: no frames")
print(f"{label:<34} frames {len(v) + 1:5d}  median {statistics.median(v):6.1f} ms  p95 {v[int(0.95 * (len(v) - 1))]:6.1f} ms")
PY
}

for level in "${levels[@]}"; do
  SWAP_CLOCK_FILE="$scratch/clock-$level.txt" LD_PRELOAD="$scratch/swap_clock.so" \
    xvfb-run -a -s "-screen 0 1280x720x24" "$game" --store "$scratch/store-$level" --autoplay "$level" \
    --frame-stats "$scratch/frames-$level.txt" ${BULWARK_FLAGS:-} > "$scratch/log-$level.txt" 2>&1 ||
    { echo "level $level: the bot did not finish"; tail -5 "$scratch/log-$level.txt"; exit 1; }
  summary "level $level, to the GPU's finish" "$scratch/frames-$level.txt" 4
  summary "level $level, shown (outside clock)" "$scratch/clock-$level.txt" clock
done
