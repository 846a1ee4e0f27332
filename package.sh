#!/usr/bin/env bash
# Builds the Debian package of Garner from a Release build (installing what is missing) and
# prints its path: build/release/package/garner_<version>_amd64.deb.
set -euo pipefail
source "$(dirname "$0")/scripts/common.sh"

garner_install_missing "${GARNER_BUILD_PACKAGES[@]}" "${GARNER_RUNTIME_PACKAGES[@]}"
GARNER_CMAKE_ARGS=(-DGARNER_BUILD_TESTS=OFF)
garner_build "$GARNER_ROOT/build/release" Release garner garner-tool
# Only the package made now stays, so that the container recipe installs this one.
rm -f "$GARNER_ROOT"/build/release/package/garner_*.deb
cpack -G DEB --config "$GARNER_ROOT/build/release/CPackConfig.cmake" -B "$GARNER_ROOT/build/release/package" >&2
ls "$GARNER_ROOT"/build/release/package/garner_*.deb
