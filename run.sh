#!/usr/bin/env bash
# Builds a Release build of Garner (installing what is missing) and starts it. Without a
# display it collects the demo instead: the demo rules run with garner-tool into a fresh
# program folder under build/, and their results are exported to CSV.
set -euo pipefail
source "$(dirname "$0")/scripts/common.sh"

garner_install_missing "${GARNER_BUILD_PACKAGES[@]}" "${GARNER_RUNTIME_PACKAGES[@]}"
GARNER_CMAKE_ARGS=(-DGARNER_BUILD_TESTS=OFF)
bin="$GARNER_ROOT/build/release/bin"

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    garner_build "$GARNER_ROOT/build/release" Release garner
    exec "$bin/garner" "$@"
fi

garner_build "$GARNER_ROOT/build/release" Release garner garner-tool
home="$GARNER_ROOT/build/demo-run-$(date +%Y%m%d-%H%M%S)"
mkdir -p "$home/export"
echo "No display: collecting the demo without a window into $home"
"$bin/garner-tool" --home "$home" rules demo >/dev/null
status=0
# Standard error gets the browser engine's start-up chatter; it is kept beside the run log.
"$bin/garner-tool" --home "$home" run --category 示例 --associated --timeout 300 \
    --export "$home/export/demo.csv" --log "$home/run.log" >"$home/results.jsonl" 2>"$home/messages.log" || status=$?

# One JSON line per rule: its name, the records it collected and the file they went to.
field() { sed -E -n "s/.*\"$1\": (\"([^\"]*)\"|([^,}]*)).*/\2\3/p" <<<"$2"; }
while IFS= read -r line; do
    printf '  %s: %s records (%s duplicates dropped), ended %s\n      %s\n' \
        "$(field name "$line")" "$(field records "$line")" "$(field filtered "$line")" \
        "$(field ended "$line")" "$(field export "$line")"
done <"$home/results.jsonl"
echo "Run log: $home/run.log (other messages: $home/messages.log)"
echo "Program folder (open it with: GARNER_HOME=$home $bin/garner): $home"
if [ "$status" -ne 0 ]; then
    echo "The demo run ended with status $status; see the run log." >&2
fi
exit "$status"
