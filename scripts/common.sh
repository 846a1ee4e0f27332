# Shared by run.sh and test.sh: the Debian packages Garner needs and the one CMake build.
# shellcheck shell=bash

GARNER_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# Paths relative to the checkout in ccache's keys, so that another clone of the same
# sources (a CI run, a second work tree) reuses what was compiled before.
export CCACHE_BASEDIR="$GARNER_ROOT"
export CCACHE_NOHASHDIR=1

GARNER_BUILD_PACKAGES=(
    cmake ninja-build g++ pkg-config ccache
    qt6-base-dev qt6-base-dev-tools qt6-webengine-dev qt6-webengine-dev-tools libgl-dev
    libpcre2-dev libsqlite3-dev libxlsxwriter-dev libpq-dev libmariadb-dev dpkg-dev file
)
# Also what the Debian package depends on beside the libraries it links (cmake/GarnerPackage.cmake).
GARNER_RUNTIME_PACKAGES=(libqt6webenginecore6-bin qt6-qpa-plugins fonts-noto-cjk qt6-translations-l10n)
# The database export tests start real servers; the schedule tests check unit files with
# systemd-analyze (package systemd); the package test runs lintian.
GARNER_TEST_PACKAGES=(libgtest-dev python3 python3-openpyxl python3-yaml desktop-file-utils lintian
    postgresql mariadb-server mariadb-client systemd)

# Installs whichever of the given packages are missing, through sudo when not root.
garner_install_missing() {
    local missing=()
    local package
    for package in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$package")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing missing packages: ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# garner_build DIR BUILD_TYPE [TARGET...]: configures once, then builds incrementally.
garner_build() {
    local dir="$1" type="$2"
    shift 2
    if [ ! -f "$dir/build.ninja" ]; then
        cmake -S "$GARNER_ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" "${GARNER_CMAKE_ARGS[@]}"
    fi
    cmake --build "$dir" ${1:+--target "$@"}
}
