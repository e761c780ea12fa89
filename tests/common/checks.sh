# Sourced by the black-box check scripts: counts what passed and failed and
# ends with the summary line. check NAME COMMAND...: passes when COMMAND succeeds.
passed=0
failed=0
pass() { passed=$((passed + 1)); }
fail() { failed=$((failed + 1)); echo "FAIL: $*"; }
check() { local name=$1; shift; if "$@"; then pass; else fail "$name"; fi; }
summary() {
    echo "$passed passed, $failed failed"
    [ "$failed" -eq 0 ]
}
