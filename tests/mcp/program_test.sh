#!/usr/bin/env bash
# wenlo-mcp from the outside: exit statuses, what goes to which stream, the
# default database path, and a client that stops reading our answers.
set -uo pipefail
server="$1"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
failures=0
ping='{"id":1,"method":"ping"}'
pong='{"jsonrpc":"2.0","id":1,"result":{}}'

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# A folder that does not exist: nothing on standard output, the sentence on
# standard error, status 1.
out="$(echo "$ping" | "$server" "$dir/missing/wenlo.db" 2>"$dir/err")"
status=$?
[[ $status == 1 ]] || fail "missing folder: status $status"
[[ -z "$out" ]] || fail "missing folder: stdout [$out]"
grep -qF "Could not open Wenlo's database at $dir/missing/wenlo.db. Open Wenlo once to create it." "$dir/err" ||
  fail "missing folder: stderr [$(cat "$dir/err")]"
[[ ! -e "$dir/missing" ]] || fail "missing folder: the folder was created"

# A file that does not exist in a folder that does: created, migrated, served.
out="$(printf '%s\n' "$ping" | "$server" "$dir/new.db" 2>"$dir/err")"
status=$?
[[ $status == 0 && "$out" == "$pong" ]] || fail "new file: status $status, stdout [$out]"
[[ -s "$dir/new.db" ]] || fail "new file: no database"

# Without an argument the data folder is used; the server never creates it.
mkdir -p "$dir/data/Wenlo"
out="$(printf '%s\n' "$ping" | env -u HOME XDG_DATA_HOME="$dir/data" "$server" 2>/dev/null)"
[[ "$out" == "$pong" && -s "$dir/data/Wenlo/wenlo.db" ]] || fail "data folder: stdout [$out]"
out="$(printf '%s\n' "$ping" | env -u XDG_DATA_HOME HOME="$dir/home" "$server" 2>/dev/null)"
status=$?
[[ $status == 1 && -z "$out" && ! -e "$dir/home" ]] || fail "home without a data folder: status $status"

# Unreadable lines are logged as warnings on standard error only.
out="$(printf 'nonsense\n' | "$server" "$dir/new.db" 2>"$dir/err")"
[[ "$out" == '{"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"That message was not valid JSON."}}' ]] ||
  fail "unreadable line: stdout [$out]"
grep -q "could not read a message" "$dir/err" || fail "unreadable line: no warning in [$(cat "$dir/err")]"
# Standard error is the assistant's log file: no colour codes in a pipe, and
# a huge bad line is not copied whole into the log.
grep -q $'\x1b\\[' "$dir/err" && fail "unreadable line: colour codes in a pipe [$(cat -v "$dir/err")]"
head -c 1000000 /dev/zero | tr '\0' 'x' | sed 's/^/"/; s/$/"/' | "$server" "$dir/new.db" >/dev/null 2>"$dir/err"
size=$(wc -c <"$dir/err")
((size < 2000)) || fail "a long bad line: $size bytes of log"

# A relative XDG_DATA_HOME is ignored, as in every program.
mkdir -p "$dir/home/.local/share/Wenlo" "$dir/cwd/rel/Wenlo"
out="$(cd "$dir/cwd" && printf '%s\n' "$ping" | env HOME="$dir/home" XDG_DATA_HOME=rel "$server" 2>/dev/null)"
[[ "$out" == "$pong" && -s "$dir/home/.local/share/Wenlo/wenlo.db" && ! -e "$dir/cwd/rel/Wenlo/wenlo.db" ]] ||
  fail "relative data home: stdout [$out]"
rm -rf "$dir/home"

# A client that closes our output: the server reads on and ends with 0 at
# the end of its input.
( "$server" "$dir/new.db" < <(for _ in $(seq 1 200); do printf '%s\n' "$ping"; done) 2>/dev/null | head -c 1 >/dev/null
  exit "${PIPESTATUS[0]}" )
status=$?
[[ $status == 0 ]] || fail "closed output: status $status"

if ((failures)); then
  echo "$failures failed"
  exit 1
fi
echo "wenlo-mcp program checks passed"
