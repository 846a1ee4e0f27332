#!/usr/bin/env bash
# Builds a Release build of Garner (installing what is missing) and starts it.
set -euo pipefail
source "$(dirname "$0")/scripts/common.sh"

garner_install_missing "${GARNER_BUILD_PACKAGES[@]}" "${GARNER_RUNTIME_PACKAGES[@]}"
GARNER_CMAKE_ARGS=(-DGARNER_BUILD_TESTS=OFF)
garner_build "$GARNER_ROOT/build/release" Release garner

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "Garner needs a display: no DISPLAY or WAYLAND_DISPLAY is set." >&2
    exit 2
fi
exec "$GARNER_ROOT/build/release/bin/garner" "$@"
