# bash completion for kombinace-cli: its options, sizes for --split, the
# lengths 8 to 32, and files after the length.

_kombinace_cli_sizes()
{
    local number=${1%%[!0-9]*}
    local suffix
    for suffix in K KiB KB M MiB MB G GiB GB T TiB TB; do
        printf '%s\n' "${number:-1}$suffix"
    done
}

_kombinace_cli()
{
    local cur=${COMP_WORDS[COMP_CWORD]}
    local prev=${COMP_WORDS[COMP_CWORD - 1]}
    # bash splits --split=4 into --split, = and 4.
    if [[ $prev == = && $COMP_CWORD -ge 2 ]]; then
        prev=${COMP_WORDS[COMP_CWORD - 2]}
    elif [[ $cur == = ]]; then
        prev=${COMP_WORDS[COMP_CWORD - 1]}
        cur=
    fi
    case $prev in
        --split)
            mapfile -t COMPREPLY < <(compgen -W "$(_kombinace_cli_sizes "$cur")" -- "$cur")
            return 0
            ;;
        --first | --last)
            return 0
            ;;
    esac
    if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "--first= --last= --plain --split= --resume --check --stats --help
            --version -h -V --" -- "$cur")
        [[ ${COMPREPLY[0]} == *= ]] && compopt -o nospace
        return 0
    fi
    # The first argument that is no option is the length; a file follows it.
    local k arguments=0
    for ((k = 1; k < COMP_CWORD; k++)); do
        case ${COMP_WORDS[k]} in
            --first | --last | --split) [[ ${COMP_WORDS[k + 1]} == = ]] && ((k++)); ((k++)) ;;
            -*) ;;
            *) ((arguments++)) ;;
        esac
    done
    if ((arguments == 0)); then
        # 8, 9, 10, … as numbers go, not 10, 11, …, 8, 9 as text sorts.
        compopt -o nosort 2> /dev/null
        mapfile -t COMPREPLY < <(compgen -W "$(seq 8 32)" -- "$cur")
    else
        compopt -o filenames
        mapfile -t COMPREPLY < <(compgen -f -- "$cur")
    fi
}

complete -F _kombinace_cli kombinace-cli
