#!/usr/bin/env bash
# Writes a program's manual page, gzipped as Debian keeps them, from what its --help prints.
# Arguments: the output file (NAME.1.gz), the program's name, its one-line summary, then one
# or more commands whose output (standard output and standard error) makes up the page.
set -euo pipefail
out="$1" name="$2" summary="$3"
shift 3
roff="$(mktemp)"
trap 'rm -f "$roff"' EXIT
{
    printf '.TH %s 1 "" "Garner" "User Commands"\n' "$(tr '[:lower:]' '[:upper:]' <<<"$name")"
    printf '.SH NAME\n%s \\- %s\n' "$name" "$summary"
    printf '.SH DESCRIPTION\n.nf\n'
    for command in "$@"; do
        # A line may not start with a dot or a quote in roff, and a backslash escapes.
        bash -c "$command" 2>&1 | sed -e 's/\\/\\e/g' -e "s/^\\([.']\\)/\\\\\\&\\1/"
        printf '\n'
    done
    printf '.fi\n'
} >"$roff"
gzip -9n <"$roff" >"$out"
