#!/usr/bin/env bash
# The manual page and the shell completions know every command and option `quillamore --help` lists; the
# page renders without a groff warning; the bash completion loads and offers them; the release notes
# start with this version.
# Usage: check_manual.sh PROGRAM MANUAL SOURCE_DIR VERSION
set -euo pipefail
program=$1 manual=$2 source=$3 version=$4
completion=$source/data/completions/quillamore.bash
failed=0
fail() {
    echo "$*" >&2
    failed=1
}

help=$("$program" --help)
# "  save   Save ..." under Commands:, "  -h, --help  Show ..." under Options:
mapfile -t commands < <(sed -n '/^Commands:/,/^$/{/^  [a-z]/{s/^  \([a-z-]*\).*/\1/;p}}' <<<"$help")
mapfile -t options < <(sed -n '/^Options:/,$p' <<<"$help" | grep -o -- '--[a-z-]*')
[ ${#commands[@]} -ge 5 ] || fail "no commands read from --help"
[ ${#options[@]} -ge 3 ] || fail "no options read from --help"

page=$(cat "$manual")
for word in "${commands[@]}" "${options[@]}"; do
    roff=${word//-/\\-}
    grep -qF -- "$roff" <<<"$page" || fail "the manual page does not name $word"
done
for code in 0 1 2; do
    grep -qx "\.B $code" <<<"$page" || fail "the manual page does not explain exit status $code"
done
for category in capture restore displays session; do
    grep -qF "quillamore.$category" <<<"$page" || fail "the manual page does not name quillamore.$category"
done

if command -v groff >/dev/null; then
    warnings=$(LC_ALL=C.UTF-8 groff -wall -wmac -man -Tutf8 "$manual" 2>&1 >/dev/null) || fail "groff failed"
    [ -z "$warnings" ] || fail "groff warns about the manual page: $warnings"
else
    echo "groff is not installed: the page's rendering is not checked"
fi

bash -n "$completion" || fail "the bash completion does not parse"
# what the completion offers after the words given, one per line, sorted
offered() {
    bash -c 'source "$1"; complete -p quillamore >/dev/null || exit 1; shift
             COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMPREPLY=(); _quillamore
             printf "%s\n" "${COMPREPLY[@]}"' _ "$completion" "$@" | sort
}
expected=$(printf '%s\n' "${commands[@]}" --help --version --verbose | sort)
[ "$(offered quillamore '')" = "$expected" ] || fail "bash completes the first word as: $(offered quillamore '')"
[ "$(offered quillamore restore '')" = "--pin" ] || fail "bash does not complete restore --pin"
[ "$(offered quillamore list '')" = "--json" ] || fail "bash does not complete list --json"
[ -z "$(offered quillamore pin '')" ] || fail "bash offers words for a layout's name"

if command -v zsh >/dev/null; then
    zsh -n "$source/data/completions/_quillamore" || fail "the zsh completion does not parse"
    for word in "${commands[@]}"; do
        grep -q "'$word:\|\"$word:" "$source/data/completions/_quillamore" || fail "zsh does not complete $word"
    done
fi

head -1 "$source/data/changelog" | grep -qF "quillamore ($version)" ||
    fail "data/changelog does not start with version $version"
exit $failed
