#!/usr/bin/env bash
# Every room includes only its own headers and those of the rooms it links:
# the direction of the layers, read from the sources.
# Usage: layers_check.sh SOURCE_DIR
set -u
cd "$1" || exit 2
source tests/common/checks.sh

# room: the rooms whose headers it may include
declare -A allowed=(
    [combination]=""
    [platform]=""
    [run]="combination platform"
    [texts]="run combination platform"
    [command]="run combination platform"
    [cli]="command texts run combination platform"
    [windowrules]="command texts run combination platform"
    [qt]="windowrules command texts run combination platform"
    [win32]="windowrules command texts run combination platform"
    [bench]="qt windowrules cli command texts run combination platform"
)
rooms="${!allowed[*]}"
for room in "${!allowed[@]}"; do
    wrong=$(grep -Hno '#include "[a-z0-9]*/[a-z0-9_]*\.h"' "$room"/*.cpp "$room"/*.h 2> /dev/null |
        while IFS=: read -r file line include; do
            target=${include#\#include \"}
            target=${target%%/*}
            case " $rooms tests " in *" $target "*) ;; *) continue ;; esac
            case " $room ${allowed[$room]} " in *" $target "*) ;; *) echo "$file:$line: $include" ;; esac
        done)
    check "$room/ includes only the rooms it links${wrong:+: $wrong}" [ -z "$wrong" ]
done
summary
