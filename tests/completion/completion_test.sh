#!/usr/bin/env bash
# Drives the bash completion of kvmaint through bash-completion's own library, the way bash calls
# it on TAB, in scratch copies of a game folder. Checks what each line completes to, and that no
# TAB creates, changes or locks a file. Usage: completion_test.sh KVMAINT COMPLETION DEMO_FOLDER
# Exits 77 (skipped) when bash-completion is not installed.
set -u

tool=$(realpath "$1") completion=$(realpath "$2") demo=$(realpath "$3")
library=/usr/share/bash-completion/bash_completion
if [[ ! -r $library ]]; then
    echo "completion_test: skipped: $library is missing (apt-get install bash-completion)"
    exit 77
fi
# shellcheck disable=SC1090
source "$library"
# shellcheck disable=SC1090
source "$completion"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/kvmaint-completion.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
bin=$scratch/bin
mkdir -p "$bin"
if [[ -n ${KVMAINT_EMULATOR:-} ]]; then
    # A cross build's tool runs behind its emulator.
    printf '#!/bin/sh\nexec %s "%s" "$@"\n' "$KVMAINT_EMULATOR" "$tool" >"$bin/kvmaint"
    chmod +x "$bin/kvmaint"
else
    ln -s "$tool" "$bin/kvmaint"
fi
PATH=$bin:$PATH

passed=0 failed=0

# Completes LINE (the cursor at its end) and prints the replies, one per line, sorted.
complete_line() {
    local line=$1
    COMP_LINE=$line
    COMP_POINT=${#line}
    read -r -a COMP_WORDS <<<"$line"
    if [[ $line == *' ' ]]; then
        COMP_WORDS+=("")
    fi
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _kvmaint kvmaint "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]:-}"
    printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort
}

# The folder's files with their bytes and times, to compare before and after.
snapshot() {
    (cd "$1" && find . -mindepth 1 -printf '%p %s %T@ %C@ %m\n' | LC_ALL=C sort &&
        find . -type f -exec md5sum {} + | LC_ALL=C sort)
}

expect() {
    local what=$1 folder=$2 line=$3 want=$4 got before after
    before=$(snapshot "$folder")
    got=$(cd "$folder" && complete_line "$line" </dev/null)
    after=$(snapshot "$folder")
    if [[ $got != "$want" ]]; then
        echo "FAILED: $what: [$line] gave:"
        printf '%s\n' "$got" | sed 's/^/    /'
        echo "  wanted:"
        printf '%s\n' "$want" | sed 's/^/    /'
        failed=$((failed + 1))
    elif [[ $before != "$after" ]]; then
        echo "FAILED: $what: [$line] changed the folder:"
        diff <(echo "$before") <(echo "$after") | sed 's/^/    /'
        failed=$((failed + 1))
    else
        passed=$((passed + 1))
    fi
}

game=$scratch/game
cp -R "$demo" "$game"
empty=$scratch/empty
mkdir -p "$empty"
lower=$scratch/lower
mkdir -p "$lower"
cp "$demo/KARVELON.DAT" "$lower/karvelon.dat"
dangling=$scratch/dangling
mkdir -p "$dangling"
ln -s "$scratch/nowhere/KARVELON.DAT" "$dangling/KARVELON.DAT"

words=$(printf '%s\n' --version check delete edit export import list reset restore | LC_ALL=C sort)
expect "every command word" "$game" "kvmaint " "$words"
expect "a command word by its start" "$game" "kvmaint re" "$(printf 'reset\nrestore')"
expect "a command word typed in upper case" "$game" "kvmaint EXP" "export"
expect "page words and names after export" "$game" "kvmaint export "  \
    "$(printf '%s\n' CHAMPION TOP-TEN "$(cd "$game" && "$bin/kvmaint" list </dev/null |
        tr -d '\r' | sed -n 's/^Record #[0-9]*  //p' | sed 's/ *$//')" |
        sed 's/ /\\ /g' | LC_ALL=C sort)"
expect "page words after edit" "$game" "kvmaint edit t" "TOP-TEN"
expect "names of two words complete whole" "$game" "kvmaint export john" \
    "$(printf 'JOHN\\ %s\n' BROWN DAVIS JONES MILLER SMITH)"
expect "the second word of a name" "$game" "kvmaint delete JOHN SM" "SMITH"
expect "the second word, typed in lower case" "$game" "kvmaint edit john sm" "SMITH"
expect "names after reset, in any case" "$game" "kvmaint reset ida d" "DAVIS"
expect "the last player of the demo" "$game" "kvmaint delete IDA DA" "DAVIS"
expect "no page words after reset" "$game" "kvmaint reset ch" ""
expect "no page words past the first word" "$game" "kvmaint export john ch" ""
expect "nothing after list" "$game" "kvmaint list " ""
expect "nothing after import" "$game" "kvmaint import " ""
expect "no names in a folder without a user file" "$empty" "kvmaint export j" ""
expect "the user file in lower case" "$lower" "kvmaint delete mary sm" "SMITH"
expect "a dangling user file link is left alone" "$dangling" "kvmaint delete j" ""
[[ -z $(ls -A "$empty") ]] || {
    echo "FAILED: a file appeared in the folder without a user file: $(ls -A "$empty")"
    failed=$((failed + 1))
}

echo "$passed passed, $failed failed"
[[ $failed -eq 0 ]]
