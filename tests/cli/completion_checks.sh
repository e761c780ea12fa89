#!/usr/bin/env bash
# The shell completions of kombinace-cli: bash's answers for options, sizes,
# lengths and files; zsh and fish read their files without a syntax error
# (where those shells are installed).
# Usage: completion_checks.sh COMPLETION_DIR
set -u
folder=$(realpath "$1")
source "$(dirname "$0")/../common/checks.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# answers WORDS...: what bash offers for the last word of the command line
# WORDS, in the order readline shows it: sorted, unless the completion asks not to.
answers() {
    bash -c '
        source "$1"
        shift
        COMP_WORDS=("$@")
        COMP_CWORD=$(($# - 1))
        nosort=
        compopt() { [[ " $* " == *" -o nosort "* ]] && nosort=yes; :; }
        _kombinace_cli
        if [ -n "$nosort" ]; then printf "%s\n" "${COMPREPLY[@]}"; else printf "%s\n" "${COMPREPLY[@]}" | sort; fi' \
        answers "$folder/kombinace-cli.bash" kombinace-cli "$@" | tr '\n' ' '
}
check "bash: the completion is registered" bash -c "source '$folder/kombinace-cli.bash' && complete -p kombinace-cli | grep -q _kombinace_cli"
check "bash: options" [ "$(answers --s)" = "--split= --stats " ]
check "bash: short options" [ "$(answers -)" = "-- --check --first= --help --last= --plain --resume --split= --stats --version -V -h " ]
check "bash: sizes for --split" [ "$(answers --split 40)" = "40G 40GB 40GiB 40K 40KB 40KiB 40M 40MB 40MiB 40T 40TB 40TiB " ]
check "bash: sizes for --split=" [ "$(answers --split = 4M)" = "4M 4MB 4MiB " ]
check "bash: the lengths first" [ "$(answers 3)" = "30 31 32 " ]
check "bash: the lengths in the order of numbers" [ "$(answers '')" = "$(seq 8 32 | tr '\n' ' ')" ]
check "bash: after an option's value, still the length" [ "$(answers --first 5 1)" = "10 11 12 13 14 15 16 17 18 19 " ]
touch "$work/výstup.txt" "$work/výsledek.txt"
check "bash: files after the length" [ "$(cd "$work" && answers --plain 12 výs)" = "výsledek.txt výstup.txt " ]

if command -v zsh > /dev/null; then
    check "zsh reads _kombinace-cli" zsh -n "$folder/_kombinace-cli"
    check "zsh: the file names its command" grep -qx '#compdef kombinace-cli' "$folder/_kombinace-cli"
else
    echo "completion_checks.sh: zsh is not installed; its file was not read." >&2
fi
if command -v fish > /dev/null; then
    check "fish reads kombinace-cli.fish" fish --no-execute "$folder/kombinace-cli.fish"
    check "fish: sizes for --split" [ "$(fish -c "source '$folder/kombinace-cli.fish'; complete -C 'kombinace-cli --split 7' | cut -f1 | sort | tr '\n' ' '")" = "7G 7GB 7GiB 7K 7KB 7KiB 7M 7MB 7MiB 7T 7TB 7TiB " ]
    check "fish: the length first" bash -c "fish -c \"source '$folder/kombinace-cli.fish'; complete -C 'kombinace-cli 3'\" | cut -f1 | sort | tr '\n' ' ' | grep -qx '30 31 32 '"
else
    echo "completion_checks.sh: fish is not installed; its file was not read." >&2
fi
summary
