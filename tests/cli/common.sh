# Sourced by each topic check of kombinace-cli: the program, the reference
# lines, a runner (wine, say), a work folder of the check's own, which the trap
# removes after it has unmounted whatever the check mounted, and the helpers
# the topics share. Each check is a program of its own: ctest runs them side by side.
set -u
cli=$(realpath "$1")
reference=$(realpath "$2")
shift 2
runner=("$@")
work=$(mktemp -d)
mounted=()
cleanup() {
    local folder
    kill -KILL "${run_bound_watcher:-}" 2> /dev/null
    for folder in "${mounted[@]}"; do
        umount "$folder" 2> /dev/null || umount -l "$folder" 2> /dev/null
    done
    # A check that set a folder append-only or immutable (chattr) and ended early.
    if [ -n "${attributes_changed:-}" ]; then chattr -R -a -i "$work" 2> /dev/null; fi
    rm -rf "$work"
}
trap cleanup EXIT
source "$(dirname "${BASH_SOURCE[0]}")/../common/checks.sh"

source "$(dirname "${BASH_SOURCE[0]}")/../common/runbound.sh"
hung() { echo "$1" | tee -a "$work/hung" >&2; }
bound_runs hung
before_summary() {
    local hang
    [ -s "$work/hung" ] || return 0
    while read -r hang; do fail "$hang"; done < "$work/hung"
}

native() { [ ${#runner[@]} -eq 0 ]; }
# The program is on PATH as an installed one is, so that the commands it prints
# name it "kombinace-cli"; cli_resume checks the command without it there.
if native; then
    export PATH="$(dirname "$cli"):$PATH"
else
    WINEPATH="$(winepath -w "$(dirname "$cli")" 2> /dev/null)"
    export WINEPATH
fi
is_root() { [ "$(id -u)" -eq 0 ]; }
# skipped WHY: a part that cannot run here says so.
skipped() { echo "$(basename "$0"): skipped: $*" >&2; }
# not COMMAND...: true when COMMAND fails.
not() { ! "$@"; }
# mount_on ARGS... FOLDER: mount(8) with ARGS, remembered for the trap.
mount_on() {
    mount "$@" 2> /dev/null || return 1
    mounted+=("${!#}")
}

# kc ARGS...: runs the program; what it was last asked and how it ended is kept
# for the report of a failure.
kc() {
    "${runner[@]}" "$cli" "$@"
    local status=$?
    printf 'the last run: kombinace-cli %s, exit %d\n' "$*" "$status" > "$work/last-run"
    return "$status"
}
on_failure() { if [ -f "$work/last-run" ]; then sed 's/^/    /' "$work/last-run"; fi; }
# output_of ARGS...: what the program prints on standard output for ARGS, without CR.
output_of() { kc "$@" 2> /dev/null | tr -d '\r'; }
# start_held FILE ARGS...: starts the program itself (so that signals reach it)
# writing FILE with ARGS, and holds it still once FILE holds bytes; sets writer.
# With held_faults set (a fault SPEC, native runs only), the run has those
# faults: slowed writes keep a fast build from ending before it is held.
start_held() {
    local file=$1
    shift
    local run=("$cli")
    if [ -n "${held_faults:-}" ]; then
        faulted_env "$held_faults"
        run=("${faulted[@]}" "$cli")
    fi
    "${run[@]}" "$@" &
    writer=$!
    wait_for has_bytes "$file"
    hold_still "$writer"
}
# finish_held: lets the program start_held stopped go on, and waits for its end.
finish_held() {
    kill -CONT "$writer"
    wait "$writer"
}
# same FILE N [ARGS…]: FILE is exactly the output of N with ARGS (no runner involved).
same() { local file=$1; shift; cmp -s "$file" <("$reference" "$@"); }
# run_printed_command ERR: runs the --resume command that the program printed in
# ERR with bash, this build as kombinace-cli; what it says goes to $work/printed-err.
run_printed_command() {
    local command
    command=$(sed -n 's/^.*Dokončíte ho příkazem: //p' "$1")
    [ -n "$command" ] || { echo "no command in: $(cat "$1")"; return 1; }
    mkdir -p "$work/printed-bin"
    ln -sf "$cli" "$work/printed-bin/kombinace-cli"
    PATH="$work/printed-bin:$PATH" bash -c "$command" > /dev/null 2> "$work/printed-err"
}
# start_faulty SPEC ARGS…: starts the program itself in the background with the
# faults of SPEC (so that signals reach it, not a shell around it); sets pid.
start_faulty() {
    local spec=$1
    shift
    faulted_env "$spec"
    (exec "${faulted[@]}" "$cli" "$@") &
    pid=$!
}
# replacements_of FILE: the files beside FILE named as its replacements are (.NAME.XXXXXX.kombinace).
replacements_of() {
    find "$(dirname "$1")" -maxdepth 1 -name ".$(basename "$1").??????.kombinace" 2> /dev/null
}
# replacement_of FILE: the first of them; replacement_has_bytes FILE: it exists and is not empty.
replacement_of() { replacements_of "$1" | head -n 1; }
replacement_has_bytes() { local made; made=$(replacement_of "$1"); [ -n "$made" ] && [ -s "$made" ]; }
replacement_of_exists() { [ -n "$(replacement_of "$1")" ]; }
no_replacement_beside() { [ -z "$(replacements_of "$1")" ]; }
size_of() { stat -c %s "$1"; }
# exact ARGS...: whether the file of ARGS is exactly their output (--check).
exact() { kc --check "$@" > /dev/null 2>&1; }
gone() { ! kill -0 "$1" 2> /dev/null; }
# shown NAME: NAME as the program quotes it: in '…' for a POSIX shell, in "…"
# for cmd.exe under a runner (these checks quote only names with spaces).
shown() { if native; then printf "'%s'" "$1"; else printf '"%s"' "$1"; fi; }
# The last two bytes of a file, as od shows them ('\r\n').
line_end_of() { tail -c 2 "$1" | od -An -c | tr -d ' '; }
# exact_size ARGS...: the exact size in bytes of the output of ARGS.
exact_size() { kc --stats --first 0 "$@" | tr -d '\r' | sed -n 's/^Přesná velikost: \([0-9]*\) B\( (.*)\)\?$/\1/p'; }

# expect_failure NAME CODE TEXT ARGS...: exit code CODE, TEXT on standard error, nothing on standard output
expect_failure() {
    local name=$1 code=$2 text=$3
    shift 3
    kc "$@" > "$work/out" 2> "$work/err"
    local got=$?
    if [ "$got" -ne "$code" ]; then fail "$name: exit $got, wanted $code"; return; fi
    if ! grep -qF -- "$text" "$work/err"; then fail "$name: no '$text' in: $(cat "$work/err")"; return; fi
    if [ -s "$work/out" ]; then fail "$name: wrote to standard output"; return; fi
    pass
}

# Standard output of a Windows console program ends its lines in CR LF.
if native; then eol=$'\n'; else eol=$'\r\n'; fi
stats_bytes() { kc --stats "$@" | od -An -c | tr -s ' \n' ' '; }
expected_bytes() { printf '%s' "$1" | od -An -c | tr -s ' \n' ' '; }
