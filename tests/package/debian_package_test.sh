#!/usr/bin/env bash
# The Debian package as a user gets it: made by CPack from this build, unpacked into a
# temporary root (dpkg -x) and run from there by an ordinary user, who cannot write the
# programs' folder: the first start puts the demo into the user's data folder, the demo
# collection runs from there, and a read-only GARNER_HOME is named instead of failing later.
# The superuser, who could write the programs' folder, does not either. Lintian finds no error.
# Arguments: the build folder and the project's version.
set -euo pipefail
build="$1"
version="$2"

work="$(mktemp -d)"
chmod 755 "$work"
gui_pid=""
cleanup() {
    if [ -n "$gui_pid" ]; then kill -- "-$gui_pid" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log" >&2; fail "cpack"; }
deb="$work/out/garner_${version}_amd64.deb"
[ -f "$deb" ] || fail "no $(basename "$deb") in: $(ls "$work/out")"

# The libraries the programs link and what they start or load on their own are dependencies.
depends="$(dpkg-deb -f "$deb" Depends)"
for package in libqt6webenginecore6 libqt6widgets6 libsqlite3-0 libpq5 libmariadb3 libqt6webenginecore6-bin qt6-qpa-plugins fonts-noto-cjk; do
    grep -Eq "(^|, )$package( |,|$)" <<<"$depends" || fail "Depends lacks $package: $depends"
done

[ "$(dpkg-deb -f "$deb" Maintainer)" != "" ] || fail "no maintainer"
dpkg-deb -f "$deb" Maintainer | grep -vq '@localhost' || fail "maintainer at localhost: $(dpkg-deb -f "$deb" Maintainer)"
if command -v lintian >/dev/null; then
    # Errors only: the warnings are a packager's to weigh.
    lintian --fail-on error --no-tag-display-limit "$deb" >"$work/lintian.txt" 2>&1 || fail "lintian: $(cat "$work/lintian.txt")"
fi

root="$work/root"
dpkg -x "$deb" "$root"
for path in usr/lib/garner/garner usr/lib/garner/garner-tool usr/lib/garner/garner-tool-browser usr/lib/garner/demo/index.html \
    usr/lib/garner/garner-installed usr/share/applications/garner.desktop usr/share/icons/hicolor/scalable/apps/garner.svg \
    usr/share/doc/garner/copyright usr/share/doc/garner/changelog.gz usr/share/man/man1/garner.1.gz \
    usr/share/man/man1/garner-tool.1.gz; do
    [ -e "$root/$path" ] || fail "the package lacks /$path"
done
# The manual pages are the programs' own --help.
zcat "$root/usr/share/man/man1/garner-tool.1.gz" | grep -q -- "--wait-for-max" || fail "garner-tool.1 lacks the run options"
zcat "$root/usr/share/man/man1/garner.1.gz" | grep -q "GARNER_HOME" || fail "garner.1 lacks the environment"
[ "$(grep -c '^Categories=' "$root/usr/share/applications/garner.desktop")" -eq 1 ] || fail "one Categories line"
main_categories="$(sed -n 's/^Categories=//p' "$root/usr/share/applications/garner.desktop" | tr ';' '\n' \
    | grep -cxE 'AudioVideo|Audio|Video|Development|Education|Game|Graphics|Network|Office|Science|Settings|System|Utility')"
[ "$main_categories" -eq 1 ] || fail "the desktop entry is in $main_categories main categories"

# Whoever runs the installed programs, the superuser too, they keep nothing in their own folder.
before="$(find "$root/usr/lib/garner" | sort)"
mkdir -p "$work/own-home"
env -i PATH=/usr/bin:/bin HOME="$work/own-home" QT_QPA_PLATFORM=offscreen "$root/usr/bin/garner-tool" rules mkdir 新闻 \
    >"$work/own.txt" 2>&1 || fail "rules mkdir as $(id -un): $(cat "$work/own.txt")"
[ -f "$work/own-home/.local/share/garner/MainData.ini" ] || fail "the rules are not in the user's data folder"
[ "$(find "$root/usr/lib/garner" | sort)" = "$before" ] || fail "the program folder changed: $(find "$root/usr/lib/garner" -newer "$deb")"
[ "$(readlink "$root/usr/bin/garner-tool")" = "../lib/garner/garner-tool" ] || fail "/usr/bin/garner-tool is not a link to the program"
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$root/usr/share/applications/garner.desktop" || fail "desktop entry"
fi
grep -q '^Exec=garner$' "$root/usr/share/applications/garner.desktop" || fail "the desktop entry does not start garner"

# An ordinary user: the superuser may write anywhere, so it becomes nobody; anyone else finds
# the programs' folder read-only.
user_home="$work/home"
mkdir -p "$user_home" "$work/tmp" "$work/run" "$work/exports"
as_user=()
if [ "$(id -u)" -eq 0 ]; then
    chown 65534:65534 "$user_home" "$work/tmp" "$work/run" "$work/exports"
    as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups --)
else
    chmod -R a-w "$root/usr/lib/garner"
fi
chmod 700 "$work/run"
user_env=(env -i PATH=/usr/bin:/bin HOME="$user_home" TMPDIR="$work/tmp" XDG_RUNTIME_DIR="$work/run"
    QT_QPA_PLATFORM=offscreen QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu QTWEBENGINE_DISABLE_SANDBOX=1
    GARNER_RUN_INTERVAL_SCALE=0.2)
run_user() { "${as_user[@]}" "${user_env[@]}" "$@"; }
tool="$root/usr/bin/garner-tool"
folder="$user_home/.local/share/garner"

run_user "$tool" --help >"$work/help.txt" 2>&1 || fail "garner-tool --help: $(cat "$work/help.txt")"
grep -q "run RULE_ID" "$work/help.txt" || fail "garner-tool --help: $(cat "$work/help.txt")"

# First start of the window, as the desktop entry starts it: the demo category appears in the
# user's data folder. The window stays open, so it is ended once the rule tree is written.
setsid "${as_user[@]}" "${user_env[@]}" "$root/usr/bin/garner" >"$work/gui.log" 2>&1 &
gui_pid=$!
for _ in $(seq 1 600); do
    [ -f "$folder/MainData.ini" ] && break
    kill -0 "$gui_pid" 2>/dev/null || break
    sleep 0.1
done
kill -- "-$gui_pid" 2>/dev/null || true
wait "$gui_pid" 2>/dev/null || true
gui_pid=""
[ -f "$folder/MainData.ini" ] || fail "the first start wrote no $folder/MainData.ini: $(cat "$work/gui.log")"
run_user "$tool" rules list >"$work/list.txt" 2>&1 || fail "rules list: $(cat "$work/list.txt")"
grep -q "示例" "$work/list.txt" || fail "no demo category after the first start: $(cat "$work/list.txt")"

# The demo collection from the installed programs, two rules at a time.
status=0
run_user "$tool" run --category 示例 --jobs 2 --export "$work/exports/demo.csv" \
    >"$work/runs.jsonl" 2>"$work/run.err" || status=$?
[ "$status" -eq 0 ] || fail "demo run ended with status $status: $(cat "$work/run.err")"
[ "$(grep -c '"peak_mb": [0-9]' "$work/runs.jsonl")" -eq 3 ] || fail "three JSON lines with peak_mb expected: $(cat "$work/runs.jsonl")"
for counts in '"records": 10, "saved": 10, "filtered": 2, "pages": 3' '"records": 4, "saved": 4, "filtered": 0, "pages": 1' '"records": 5, "saved": 5, "filtered": 0, "pages": 1'; do
    grep -qF "$counts" "$work/runs.jsonl" || fail "no run with $counts: $(cat "$work/runs.jsonl")"
done
[ "$(find "$work/exports" -name 'demo-*.csv' | wc -l)" -eq 3 ] || fail "three exports expected: $(ls "$work/exports")"
[ -d "$folder/data" ] || fail "the results are not in $folder"

# A program folder with the same rules that cannot be written is named, and nothing runs.
mkdir "$work/read-only"
cp "$folder/MainData.ini" "$folder/EditorData.ini" "$work/read-only/"
chmod 555 "$work/read-only"
status=0
run_user env GARNER_HOME="$work/read-only" "$tool" run --category 示例 >"$work/ro.out" 2>"$work/ro.err" || status=$?
[ "$status" -eq 1 ] || fail "read-only GARNER_HOME: status $status: $(cat "$work/ro.err")"
grep -qF "program folder $work/read-only cannot be written" "$work/ro.err" || fail "read-only GARNER_HOME: $(cat "$work/ro.err")"
echo "package $(basename "$deb") installs and runs"
