# fish completion for kombinace-cli: its options, sizes for --split, the
# lengths 8 to 32, and files after the length.

function __kombinace_cli_wants_length
    set -l skip 0
    for argument in (commandline -opc)[2..-1]
        if test $skip = 1
            set skip 0
            continue
        end
        switch $argument
            case --first --last --split
                set skip 1
            case '-*'
            case '*'
                return 1
        end
    end
    return 0
end

function __kombinace_cli_sizes
    set -l number (string match -r '^[0-9]+' -- (commandline -ct | string replace -r '^--split=' ''))
    test -n "$number"; or set number 1
    for suffix in K KiB KB M MiB MB G GiB GB T TiB TB
        echo $number$suffix
    end
end

complete -c kombinace-cli -f
complete -c kombinace-cli -s h -l help -d 'vypíše nápovědu'
complete -c kombinace-cli -s V -l version -d 'vypíše verzi programu'
complete -c kombinace-cli -l first -x -d 'začne řádkem: číslem nebo kombinací'
complete -c kombinace-cli -l last -x -d 'skončí řádkem, který ještě zapíše'
complete -c kombinace-cli -l plain -d 'jen kombinace, bez čísel, s konci řádků LF'
complete -c kombinace-cli -l split -x -a '(__kombinace_cli_sizes)' -d 'díly po nejvýš této velikosti'
complete -c kombinace-cli -l resume -d 'dokončí soubor, který přerušený běh nedopsal'
complete -c kombinace-cli -l check -d 'ověří, že soubor je přesně tento výstup'
complete -c kombinace-cli -l stats -d 'vypíše jen počet kombinací a velikost'
complete -c kombinace-cli -n __kombinace_cli_wants_length -a '(seq 8 32)' -d délka
complete -c kombinace-cli -n 'not __kombinace_cli_wants_length' -F
