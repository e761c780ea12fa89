#!/usr/bin/env bash
# Options, statistics and messages: what is typed, what is said, and how it ends.
# Usage: cli_options.sh CLI REFERENCE_LINES [RUNNER...]
# A runner (wine, say) runs CLI; REFERENCE_LINES always runs natively.
source "$(dirname "$0")/common.sh"

lists_every_option() {
    local option
    for option in --first --last --plain --resume --check --stats --help --version 'Návratový kód' 128+N; do
        grep -qe "$option" "$work/help" || return 1
    done
}
two_failure_lines() {
    [ "$(grep -c '^kombinace-cli: ' "$work/err")" -eq 2 ] && [ "$(grep -vc '^Počet\|^Přibližná\|^Přesná' "$work/err")" -eq 2 ]
}
options_after_the_length() {
    (cd "$work" && POSIXLY_CORRECT=1 kc 10 --stats) | grep -q '^Počet kombinací: 1024,' && [ ! -e "$work/--stats" ]
}
dash_ends_the_options() { (cd "$work" && kc 8 -- -dash.txt 2> /dev/null) && [ -s "$work/-dash.txt" ]; }
# between VALUE LOW HIGH: LOW < VALUE <= HIGH.
between() { [ "$1" -gt "$2" ] && [ "$1" -le "$3" ]; }

check "--stats 8" [ "$(stats_bytes 8)" = "$(expected_bytes "Počet kombinací: 256,${eol}Přibližná velikost: 0.00 MB${eol}Přesná velikost: 3986 B (3.89 KiB)${eol}")" ]
check "--stats 10" [ "$(stats_bytes 10)" = "$(expected_bytes "Počet kombinací: 1024,${eol}Přibližná velikost: 0.02 MB${eol}Přesná velikost: 18346 B (17.92 KiB)${eol}")" ]
check "--stats 16" [ "$(stats_bytes 16)" = "$(expected_bytes "Počet kombinací: 65536,${eol}Přibližná velikost: 1.63 MB${eol}Přesná velikost: 1692826 B (1.61 MiB)${eol}")" ]
check "--stats 32" [ "$(stats_bytes 32)" = "$(expected_bytes "Počet kombinací: 4294967296,${eol}Přibližná velikost: 192512.00 MB${eol}Přesná velikost: 200752351802 B (186.97 GiB)${eol}")" ]
# The exact size is the size of the file a run writes.
(cd "$work" && kc 10 stats10.txt 2> /dev/null)
check "--stats gives the exact size of the whole output" [ "$(exact_size 10)" = "$(stat -c %s "$work/stats10.txt")" ]
check "--version" grep -qx 'kombinace-cli [0-9]*\.[0-9]*\.[0-9]*' <(output_of --version | head -n 1)
check "--help fits 80 columns" [ "$(output_of --help | LC_ALL=C.UTF-8 wc -L)" -le 80 ]
output_of --help > "$work/help"
check "--help lists every option" lists_every_option

mkdir "$work/folder"
touch "$work/plain"
expect_failure "a folder as FILE" 1 "Access denied" 10 "$work/folder"
expect_failure "the path is shown" 1 "$work/folder" 10 "$work/folder"
check "a failure takes two lines, each with the program's name" \
    two_failure_lines
check "the second line is PATH: reason" grep -q "^kombinace-cli: $work/folder: ." "$work/err"
expect_failure "a path below a regular file" 1 "Access denied" 10 "$work/plain/out.txt"
if [ -e /dev/full ] && native; then
    expect_failure "a full device" 1 "Disk Full" 16 /dev/full
fi

for bad in 7 33 0 -3 abc 1.5 "" 99999999999999999999; do
    expect_failure "length '$bad'" 2 "Použití" "$bad" "$work/never.txt"
done
expect_failure "an unknown option" 2 "Neznámá volba „--fast“" --fast 10 "$work/never.txt"
expect_failure "a stray argument" 2 "Přebytečný argument „extra“" 10 "$work/never.txt" extra
expect_failure "a stray argument after --stats is named" 2 "Přebytečný argument „a“" 12 a --stats
expect_failure "an option without its value" 2 "potřebuje hodnotu" 10 "$work/never.txt" --first
expect_failure "--first that is no line" 2 "není číslo řádku" --first abc 10 "$work/never.txt"
expect_failure "--first beyond the count" 2 "mimo rozsah 0 až 1023" --first 1024 10 "$work/never.txt"
expect_failure "--last of another length" 2 "nemá délku 10" --last IIIII 10 "$work/never.txt"
expect_failure "--first after --last" 2 "je až za řádkem --last" --first 20 --last 10 10 "$work/never.txt"
expect_failure "--check without a file" 2 "--check potřebuje SOUBOR" --check 10
expect_failure "--check with --stats" 2 "nejdou spojit" --check --stats 10 "$work/never.txt"
expect_failure "no length" 2 "Chybí délka" 
expect_failure "--stats with a bad length" 2 "mimo rozsah" --stats 40
expect_failure "--resume without a file" 2 "potřebuje SOUBOR" --resume 10
expect_failure "--resume to standard output" 2 "potřebuje SOUBOR" --resume 10 -
expect_failure "--resume with --stats" 2 "nejdou spojit" --resume --stats 10 "$work/never.txt"
expect_failure "--resume with --check" 2 "nejdou spojit" --resume --check 10 "$work/never.txt"
# Each refusal names what was typed, as the option table reads it.
# (NEVER stands for a file that none of them may create.)
while IFS='|' read -r name text args; do
    read -r -a words <<< "${args//NEVER/$work/never.txt}"
    expect_failure "$name" 2 "$text" "${words[@]}"
done << 'TABLE'
a value for an option without one|Volba --plain nebere hodnotu, dostala „1“.|--plain=1 10 NEVER
a value for --check|Volba --check nebere hodnotu, dostala „1“.|--check=1 10 NEVER
a value for --version|Volba --version nebere hodnotu, dostala „1“.|--version=1
a value for --help|Volba --help nebere hodnotu, dostala „x“.|--help=x
an ambiguous prefix, with its candidates|Volba „--s“ není jednoznačná: může být --split, --stats.|--s 10 NEVER
a missing value, by the option's full name|Volba --first potřebuje hodnotu.|10 NEVER --fir
an unknown short option|Neznámá volba „-x“.|-x 10 NEVER
a line number too large for any length|řádek 99999999999999999999 je mimo rozsah 0 až 1023|--first 99999999999999999999 10 NEVER
a size in unknown units, with the units|není velikost: bajty, nebo číslo s K, M, G, T (KiB, MiB, GiB, TiB) či KB, MB, GB, TB.|--split 1m 16 NEVER
TABLE
check "a prefix of one option is that option" grep -q '^Počet kombinací: 1024,' <(output_of --st 10)
check "-h is --help" grep -q '^Použití: kombinace-cli' <(output_of -h)
check "-V is --version" grep -q '^kombinace-cli [0-9]' <(output_of -V)
check "options after the length whatever POSIXLY_CORRECT says" \
    options_after_the_length
kc --split 1MB 16 "$work/mb.txt" 2> /dev/null
check "--split 1MB: parts of at most 1,000,000 bytes" between "$(size_of "$work/mb.001.txt")" 999900 1000000
rm -f "$work"/mb.*.txt
check "-- ends the options" dash_ends_the_options
rm -f "$work/-dash.txt"
check "bad arguments create no file" [ ! -e "$work/never.txt" ]

# A report that cannot reach standard output is said, with exit 2 (for
# --check, 1 means that the file differs).
if [ -e /dev/full ]; then
    kc 10 "$work/exact.txt" 2> /dev/null
    for args in "--help" "--version" "--stats 10" "--check 10 $work/exact.txt"; do
        read -r -a words <<< "$args"
        kc "${words[@]}" > /dev/full 2> "$work/err"
        got=$?
        check "$args into a full device: exit 2 (got $got)" [ "$got" -eq 2 ]
        check "$args into a full device: said" grep -q "standardní výstup nejde zapsat" "$work/err"
    done
    rm -f "$work/exact.txt"
fi

if native; then
    # A name cannot forge a message: a newline in it is shown as $'\n'.
    expect_failure "a newline in a name is quoted" 1 "$work/a'\$'\\n''Dogenerováno!/x.txt'" \
        10 "$work/a"$'\n'"Dogenerováno!/x.txt"
    check "a newline in a name starts no line" not grep -qx 'Dogenerováno!/x.txt' "$work/err"
    if command -v script > /dev/null; then
        script -qec "'$cli' 11 '$work/tty.txt'" /dev/null > "$work/tty" 2>&1 < /dev/null
        check "progress on a terminal" grep -q "Položka 2048 z 2048 (100 %)" "$work/tty"
        # A run long enough for its speed: every line that is not the last
        # says how fast and how much longer, and they come at most four a second.
        script -qec "'$cli' 26 '$work/tty.txt'" /dev/null > "$work/tty" 2>&1 < /dev/null
        tr '\r' '\n' < "$work/tty" | grep '^Položka' | sed 's/ *$//' > "$work/tty-lines"
        check "progress with percentage, speed and time left" \
            grep -qE '^Položka [0-9]+ z 67108864 \([0-9]+ %\), [0-9]+ MB/s, zbývá [0-9]+:[0-5][0-9]:[0-5][0-9]$' "$work/tty-lines"
        check "the last progress line: the whole count and 100 %" \
            grep -qE '^Položka 67108864 z 67108864 \(100 %\), [0-9]+ MB/s$' "$work/tty-lines"
        start=$(date +%s%N)
        script -qec "'$cli' 26 '$work/tty.txt'" /dev/null > "$work/tty" 2>&1 < /dev/null
        took=$(( ($(date +%s%N) - start) / 1000000 ))
        shown=$(tr '\r' '\n' < "$work/tty" | grep -c '^Položka')
        check "at most four progress lines a second (got $shown in $took ms)" [ "$shown" -le $((took / 250 + 3)) ]
        rm -f "$work/tty.txt"
        script -qec "'$cli' 12" /dev/null > "$work/tty" 2>&1 < /dev/null
        check "no progress among the lines when they go to the same terminal" not grep -q 'Položka' "$work/tty"
        check "the lines still reach the terminal" grep -q "IIIIIIIIIIII - 4095" "$work/tty"
    fi

    # The system's reasons in the user's language (a Czech locale, where the
    # test set-up could make one).
    if locale -a 2> /dev/null | grep -qix 'cs_CZ.utf8'; then
        LC_ALL=cs_CZ.UTF-8 "$cli" 10 "$work/no-such-folder/x.txt" > /dev/null 2> "$work/err"
        check "a reason in Czech under cs_CZ.UTF-8" grep -qx "kombinace-cli: $work/no-such-folder/x.txt: Adresář nebo soubor neexistuje" "$work/err"
        LC_ALL=C "$cli" 10 "$work/no-such-folder/x.txt" > /dev/null 2> "$work/err"
        check "the same reason in English under C" grep -q ": No such file or directory$" "$work/err"
    else
        skipped "no cs_CZ.UTF-8 locale here; the Czech reasons were not checked"
    fi
fi

summary
