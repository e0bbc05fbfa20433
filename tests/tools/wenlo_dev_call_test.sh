#!/usr/bin/env bash
# wenlo-dev call and commands from the outside: answers on one line, the exit
# status, and the nudge count on standard error.
set -uo pipefail
dev="$1"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
db="$dir/w.db"
failures=0

# expect <status> <stdout> <stderr> -- <wenlo-dev arguments...>
expect() {
  local want_status="$1" want_out="$2" want_err="$3"
  shift 4
  local out err status
  out="$("$dev" "$@" 2>"$dir/err")"
  status=$?
  err="$(cat "$dir/err")"
  if [[ "$status" != "$want_status" || "$out" != "$want_out" || "$err" != "$want_err" ]]; then
    echo "FAIL: wenlo-dev $*"
    echo "  status $status, want $want_status"
    echo "  stdout [$out], want [$want_out]"
    echo "  stderr [$err], want [$want_err]"
    failures=$((failures + 1))
  fi
}

expect 0 'null' 'nudges: 1' -- call "$db" get_setting '{"key":"theme"}'
expect 0 'null' 'nudges: 1' -- call "$db" set_setting '{"key":"theme","value":"dark mode"}'
expect 0 '"dark mode"' 'nudges: 1' -- call "$db" get_setting '{"key":"theme"}'
expect 1 'invalid args `value` for command `set_setting`: command set_setting missing required key value' 'nudges: 0' \
  -- call "$db" set_setting '{"key":"theme"}'
expect 1 'invalid args `key` for command `get_setting`: command get_setting missing required key key' 'nudges: 0' \
  -- call "$db" get_setting
expect 1 'Command get_Setting not found' 'nudges: 0' -- call "$db" get_Setting '{}'
expect 0 'null' 'nudges: 1' -- call --now 2024-05-01T09:30:00Z "$db" get_setting '{"key":"x"}'
expect 1 '--now: premature end of input' '' -- call "$db" get_setting '{"key":"x"}' --now 2024-05
expect 2 '' 'usage: wenlo-dev call <db> <command> [<json-args> | @<file>] [--now <timestamp>]' -- call "$db"
# Arguments from a file: an export with a byte-order mark and CRLF lines.
printf '{"text":"\\ufeffTitle\\r\\nFrom a file\\r\\n"}' > "$dir/args.json"
expect 0 '{"source":"unknown","tasks":[{"title":"From a file","description":"","status":null,"priority":"none","assignee":null,"labels":[],"dueDate":null,"estimate":null,"row":2}],"skipped":[],"statuses":[],"labels":[],"people":[],"ignoredColumns":[]}' 'nudges: 0' \
  -- call "$db" read_import "@$dir/args.json"
expect 1 'cannot read /no/such/file' '' -- call "$db" read_import @/no/such/file
# Every line of the listing is a name and its kind; the settings commands are there.
listing="$("$dev" commands)"
if ! grep -qx 'get_setting async' <<<"$listing" || ! grep -qx 'set_setting async' <<<"$listing" ||
  grep -vqE '^[a-z0-9_]+ (sync|async)$' <<<"$listing"; then
  echo "FAIL: wenlo-dev commands printed [$listing]"
  failures=$((failures + 1))
fi

exit $((failures > 0))
