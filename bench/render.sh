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

summary() { # label file column: a frame-stats column, or "clock" for the outside clock's times
  local label="$1" file="$2" column="$3"
  if [ "$column" = clock ]; then
    awk 'NR > 1 { print ($1 - prev) * 1000 } { prev = $1 }' "$file"
  else
    awk -v c="$column" '!/^#/ && $(c + 1) != "-" { print $(c + 1) }' "$file"
  fi | tail -n +2 | sort -g | awk -v label="$label" '
    { v[NR] = $1 }  # the first frame, which holds the start-up, is left out above
    END {
      if (NR == 0) { print label ": no frames"; exit 1 }
      median = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
      printf "%-34s frames %5d  median %6.1f ms  p95 %6.1f ms\n", label, NR + 1, median, v[int(0.95 * (NR - 1)) + 1]
    }'
}

for level in "${levels[@]}"; do
  SWAP_CLOCK_FILE="$scratch/clock-$level.txt" LD_PRELOAD="$scratch/swap_clock.so" \
    xvfb-run -a -s "-screen 0 1280x720x24" "$game" --store "$scratch/store-$level" --autoplay "$level" \
    --frame-stats "$scratch/frames-$level.txt" ${BULWARK_FLAGS:-} > "$scratch/log-$level.txt" 2>&1 ||
    { echo "level $level: the bot did not finish"; tail -5 "$scratch/log-$level.txt"; exit 1; }
  summary "level $level, to the GPU's finish" "$scratch/frames-$level.txt" 4
  summary "level $level, shown (outside clock)" "$scratch/clock-$level.txt" clock
done
