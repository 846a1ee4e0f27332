#!/usr/bin/env bash
# Builds Garner with its tests (installing what is missing) and runs the whole suite offscreen.
set -euo pipefail
source "$(dirname "$0")/scripts/common.sh"

garner_install_missing "${GARNER_BUILD_PACKAGES[@]}" "${GARNER_RUNTIME_PACKAGES[@]}" "${GARNER_TEST_PACKAGES[@]}"
GARNER_CMAKE_ARGS=(-DGARNER_BUILD_TESTS=ON)
garner_build "$GARNER_ROOT/build/test" Debug

export QT_QPA_PLATFORM=offscreen
export QTWEBENGINE_CHROMIUM_FLAGS="--disable-gpu"
ctest --test-dir "$GARNER_ROOT/build/test" --output-on-failure -j "$(nproc)"
