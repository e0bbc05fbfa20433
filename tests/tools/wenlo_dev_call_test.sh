#!/usr/bin/env bash
# wenlo-dev call as a program: the exit status, the nudge count on standard
# error, the re-point's log, and programs starting on one new file at once.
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

# The exit status of each outcome and the nudge count; tests/tools/call_test.cpp
# runs the cases of every command in-process.
expect 0 'null' 'nudges: 1' -- call "$db" get_setting '{"key":"theme"}'
expect 1 'invalid args `value` for command `set_setting`: command set_setting missing required key value' 'nudges: 0' \
  -- call "$db" set_setting '{"key":"theme"}'
expect 1 'Command get_Setting not found' 'nudges: 0' -- call "$db" get_Setting '{}'
expect 2 '' 'usage: wenlo-dev call <db> <command> [<json-args> | @<file>] [--now <timestamp>] [--home <dir>] [--exe <path>] [--dialog <path|cancel|lost>]... [--browser follow] [--ca <file>] [--timeout-ms N] [--browser-wait-ms N]' -- call "$db"

home="$dir/home"
# The start-up re-point: only with --installed and the server there; its log on standard error.
mkdir -p "$home/.codex" "$home/bin"
printf '[mcp_servers.wenlo]\ncommand = "/old/wenlo-mcp"\n' >"$home/.codex/config.toml"
: >"$home/bin/wenlo-mcp"
out="$("$dev" assistants repoint --home "$home" --exe "$home/bin/wenlo" 2>"$dir/err")"
if [[ "$out" != "[]" ]] || ! grep -q 'not repointing connectors: not an installed build' "$dir/err"; then
  echo "FAIL: repoint outside an installed build printed [$out] [$(cat "$dir/err")]"
  failures=$((failures + 1))
fi
out="$("$dev" assistants repoint --home "$home" --exe "$home/bin/wenlo" --installed 2>"$dir/err")"
if [[ "$out" != '[{"name":"Codex","was":"/old/wenlo-mcp","restart":"Start a new Codex session."}]' ]] ||
  ! grep -q 'pointed at this Wenlo client=Codex was=/old/wenlo-mcp' "$dir/err"; then
  echo "FAIL: repoint printed [$out] [$(cat "$dir/err")]"
  failures=$((failures + 1))
fi
# Programs starting on one new file at once: one local user, one seeded
# workspace, whoever gets there first.
for round in 1 2 3 4 5; do
  fresh="$dir/fresh-$round.db"
  for i in 1 2 3 4; do "$dev" call "$fresh" bootstrap >"$dir/start-$i" 2>/dev/null & done
  wait
  users="$(cat "$dir"/start-* | grep -o '"currentUserId":"[^"]*"' | sort -u | wc -l)"
  spaces="$(cat "$dir"/start-* | grep -o '"workspace":{"id":"[^"]*"' | sort -u | wc -l)"
  firsts="$(cat "$dir"/start-* | grep -c '"firstRun":true')"
  answered="$(cat "$dir"/start-* | grep -c '"currentUserId"')"
  tasks="$("$dev" call "$fresh" bootstrap 2>/dev/null | grep -o '"title":' | wc -l)"
  if [[ "$answered" != 4 || "$users" != 1 || "$spaces" != 1 || "$firsts" -lt 1 || "$tasks" != 4 ]]; then
    echo "FAIL: round $round of starting at once: $answered answers, $users users, $spaces workspaces, $firsts first runs, $tasks tasks"
    failures=$((failures + 1))
  fi
  rm -f "$dir"/start-*
done

exit $((failures > 0))
