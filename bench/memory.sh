#!/usr/bin/env bash
# Peak memory (maximum resident set size) of whole-game runs: the main menu, and mission 1 from the
# loading screen into play, each headless and then windowed (the game's 1280 x 720 window on a
# 1920 x 1080 virtual display); then the bot playing levels 3 and 9, the levels that take the most,
# in the same window on a 1280 x 720 display.
# Without a GPU, run it on Mesa's software rasteriser, as bench/render.sh does:
#   LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe LP_NUM_THREADS=4 taskset -c 0-3 bench/memory.sh
# Usage: bench/memory.sh [build/bulwark] [levels...]   (extra game flags in BULWARK_FLAGS, for example
#   BULWARK_FLAGS='--settings {"antiAliasing":"fxaa"}': a flag's value holds no space)
set -euo pipefail
cd "$(dirname "$0")/.."
game="${1:-build/bulwark}"
shift || true
levels=("$@")
[ ${#levels[@]} -gt 0 ] || levels=(3 9)
read -r -a extra <<< "${BULWARK_FLAGS:-}"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

cat > "$scratch/menu.scn" <<'SCN'
scene MainMenu
wait 3
SCN
cat > "$scratch/mission1.scn" <<'SCN'
set-pref level 1
scene LoadingScene
wait 7
expect scene GamePlay
wait 5
SCN

measure() { # label mode screen game-arguments...
  local label="$1" mode="$2" screen="$3" wrap=() flags=()
  shift 3
  # Only the game is measured: the virtual display server runs outside the timed command.
  if [ "$mode" = headless ]; then flags=(--headless); else wrap=(xvfb-run -a -s "-screen 0 ${screen}x24"); fi
  local log="$scratch/log-$label-$mode.txt" kb
  if ! "${wrap[@]}" /usr/bin/time -v -o "$scratch/time.txt" "$game" "${flags[@]}" \
    --store "$scratch/store-$label-$mode" "$@" ${extra[@]+"${extra[@]}"} > "$log" 2>&1; then
    echo "$label $mode: the game failed"
    tail -5 "$log"
    exit 1
  fi
  kb=$(awk -F: '/Maximum resident set size/ {gsub(/ /, "", $2); print $2}' "$scratch/time.txt")
  printf '%-10s %-9s peak RSS %6.1f MB\n' "$label" "$mode" "$(awk -v kb="$kb" 'BEGIN { print kb / 1024 }')"
}

for mode in headless windowed; do
  measure "main-menu" "$mode" 1920x1080 --scenario "$scratch/menu.scn"
  measure "mission-1" "$mode" 1920x1080 --scenario "$scratch/mission1.scn"
done
for level in "${levels[@]}"; do
  measure "level-$level" windowed 1280x720 --autoplay "$level"
done
