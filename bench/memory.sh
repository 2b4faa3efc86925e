#!/usr/bin/env bash
# Peak memory (maximum resident set size) of whole-game runs: the main menu, and mission 1 from the
# loading screen into play. Each runs headless, then windowed under a virtual display.
# Usage: bench/memory.sh [build/bulwark]
set -euo pipefail
cd "$(dirname "$0")/.."
game="${1:-build/bulwark}"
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

measure() { # label mode script
  local label="$1" mode="$2" script="$3" wrap=() flags=()
  # Only the game is measured: the virtual display server runs outside the timed command.
  if [ "$mode" = headless ]; then flags=(--headless); else wrap=(xvfb-run -a -s "-screen 0 1920x1080x24"); fi
  local kb
  kb=$("${wrap[@]}" /usr/bin/time -v "$game" "${flags[@]}" --store "$scratch/store-$label-$mode" --scenario "$script" \
    2>&1 >/dev/null | awk -F: '/Maximum resident set size/ {gsub(/ /, "", $2); print $2}')
  printf '%-10s %-9s peak RSS %6.1f MB\n' "$label" "$mode" "$(awk -v kb="$kb" 'BEGIN { print kb / 1024 }')"
}

for mode in headless windowed; do
  measure "main-menu" "$mode" "$scratch/menu.scn"
  measure "mission-1" "$mode" "$scratch/mission1.scn"
done
