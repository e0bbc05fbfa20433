#!/usr/bin/env bash
# Programs asking for the device key of a fresh file store at once: one key
# is made, and every workspace key they wrap is wrapped for it. With two
# keys, whatever was wrapped for the one overwritten could never be read.
set -uo pipefail
dev="$1"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
unset DBUS_SESSION_BUS_ADDRESS
export WENLO_LOG=off
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

readonly programs=4
for round in 1 2 3 4 5; do
  export XDG_CONFIG_HOME="$dir/config$round"
  for i in $(seq "$programs"); do
    db="$dir/r$round-$i.db"
    "$dev" sync link "$db" "w-$i" >/dev/null || fail "sync link $db"
    "$dev" store setting "$db" sync_remote_workspace "w-$i" >/dev/null || fail "setting $db"
  done
  for i in $(seq "$programs"); do
    "$dev" call "$dir/r$round-$i.db" enable_encryption >"$dir/out$i" 2>&1 &
  done
  wait
  for i in $(seq "$programs"); do
    [[ "$(cat "$dir/out$i")" == *null* ]] || fail "round $round, program $i: $(cat "$dir/out$i")"
  done
  recipients="$(for i in $(seq "$programs"); do
    "$dev" store setting "$dir/r$round-$i.db" "sync_workspace_key:w-$i" |
      python3 -c 'import json, sys; print(json.load(sys.stdin)["recipient"])'
  done | sort -u | wc -l)"
  [[ "$recipients" == 1 ]] || fail "round $round: workspace keys wrapped for $recipients device keys"
  [[ "$("$dev" secret status)" == *"entry: device-key"* ]] || fail "round $round: no device key stored"
done
exit $((failures > 0))
