#!/usr/bin/env bash
# Two devices of one account through the standalone double, each a
# `wenlo-dev online`: they see each other in the presence events, a push by
# curl reaches the other device as a change notice, and a device that goes
# away leaves the other's presence. The tokens reach no output.
set -uo pipefail
dev="$1"
source "$(dirname "$0")/online_lib.sh"
unset DBUS_SESSION_BUS_ADDRESS WENLO_LOG
# Waits (up to 60 s) until the file holds a line matching the pattern.
wait_for() {
  for _ in $(seq 1200); do grep -qE "$2" "$1" 2>/dev/null && return 0; sleep 0.05; done
  fail "no [$2] in $1: $(cat "$1")"
  return 1
}

make_certificate
start_double

# Each device: its own database and its own private credential folder.
as() { local who="$1"; shift; XDG_CONFIG_HOME="$dir/config-$who" "$@"; }
token_of() { cat "$dir/config-$1/com.dovetrim.wenlo/credentials/access-token"; }
for who in a b; do
  register=$([[ $who == a ]] && echo true || echo false)
  out="$(as $who "$dev" call "$dir/$who.db" sign_in \
    "{\"args\":{\"server\":\"$base\",\"email\":\"ada@example.test\",\"password\":\"correct horse\",\"register\":$register}}" \
    --ca "$dir/c.pem" 2>/dev/null)" || fail "sign_in $who: $out"
done
code="$(curl -s -o /dev/null -w '%{http_code}' --cacert "$dir/c.pem" -H "Authorization: Bearer $(token_of a)" \
  -H 'Content-Type: application/json' -d '{"id":"ws-1","name":"Shared"}' "$base/api/workspaces")"
[[ "$code" == 201 ]] || fail "workspace: $code"
for who in a b; do
  "$dev" store setting "$dir/$who.db" sync_remote_workspace ws-1 >/dev/null
  "$dev" store setting "$dir/$who.db" device_id "desk-$who" >/dev/null
  as $who "$dev" online "$dir/$who.db" --ca "$dir/c.pem" >"$dir/$who.out" 2>"$dir/$who.err" &
  pids+=($!)
done

for who in a b; do
  wait_for "$dir/$who.out" 'live channel open'
  wait_for "$dir/$who.out" 'presence \[.*"desk-a".*"desk-b"|presence \[.*"desk-b".*"desk-a"'
done

# A push by another client of the same account reaches both devices.
code="$(curl -s -o /dev/null -w '%{http_code}' --cacert "$dir/c.pem" -H "Authorization: Bearer $(token_of a)" \
  -H 'Content-Type: application/json' -d '{"ops":[{"id":"curl-op-1"}]}' "$base/api/workspaces/ws-1/ops")"
[[ "$code" == 200 ]] || fail "push: $code"
wait_for "$dir/b.out" 'live-changes'

# Device a goes away: b's presence is b alone.
kill "${pids[1]}"; wait "${pids[1]}" 2>/dev/null
wait_for "$dir/b.out" 'presence \[\{[^]]*"desk-b"\}\]$'

for who in a b; do
  for t in "$(token_of a)" "$(token_of b)"; do
    grep -qF -- "$t" "$dir/$who.out" "$dir/$who.err" && fail "a token in the output of $who"
  done
done
exit $((failures > 0))
