#!/usr/bin/env bash
# wenlo-dev against its own service double over TLS: register, sign in
# through the browser, list the devices, the secrets kept in private files
# (no keyring on this bus), curl as an outside client, and the double
# stopped and started again with its state.
set -uo pipefail
dev="$1"
source "$(dirname "$0")/online_lib.sh"
export XDG_CONFIG_HOME="$dir/config"
unset DBUS_SESSION_BUS_ADDRESS

make_certificate
start_double 0 --state "$dir/state.json"
[[ "$base" == https://127.0.0.1:* ]] || fail "no address: [$base]"
port="${base##*:}"

call() { "$dev" call "$dir/w.db" "$@" --ca "$dir/c.pem" 2>"$dir/err"; }

out="$(call sign_in "{\"args\":{\"server\":\"$base\",\"email\":\"ada@example.test\",\"password\":\"correct horse\",\"register\":true}}")" \
  || fail "sign_in: $out $(cat "$dir/err")"
[[ "$out" == *'"email":"ada@example.test"'* ]] || fail "sign_in answered [$out]"
grep -q 'event: session-changed' "$dir/err" || fail "no session-changed event"

out="$(call account_sessions)" || fail "account_sessions: $out"
[[ "$out" == *'"current":true'* ]] || fail "account_sessions answered [$out]"

status="$("$dev" secret status)"
[[ "$status" == *"store: file"*"entry: access-token"*"entry: refresh-token"* ]] || fail "secret status [$status]"
[[ "$status" != *"$(cat "$XDG_CONFIG_HOME/com.dovetrim.wenlo/credentials/access-token")"* ]] || fail "secret status shows a value"
[[ "$(stat -c %a "$XDG_CONFIG_HOME/com.dovetrim.wenlo/credentials/access-token")" == 600 ]] || fail "token file mode"

# The token is nowhere in the database files.
token="$(cat "$XDG_CONFIG_HOME/com.dovetrim.wenlo/credentials/access-token")"
for f in "$dir"/w.db*; do grep -qF -- "$token" "$f" && fail "token in $f"; done

# curl as an outside client of the double: the account's own endpoints.
code="$(curl -s -o /dev/null -w '%{http_code}' --cacert "$dir/c.pem" -H "Authorization: Bearer $token" "$base/api/auth/sessions")"
[[ "$code" == 200 ]] || fail "curl sessions: $code"
code="$(curl -s -o "$dir/body" -w '%{http_code}' --cacert "$dir/c.pem" "$base/api/auth/sessions")"
[[ "$code" == 401 && "$(cat "$dir/body")" == *'"code":"unauthorized"'* ]] || fail "curl without token: $code"

# A body over the double's limit is refused from its header.
head -c $((8 * 1024 * 1024 + 1)) /dev/zero | tr '\0' ' ' >"$dir/big"
code="$(curl -s -o /dev/null -w '%{http_code}' --cacert "$dir/c.pem" -H 'Content-Type: application/json' \
  --data-binary @"$dir/big" "$base/api/auth/login")"
[[ "$code" == 413 ]] || fail "curl large body: $code"

# Through the browser: the begin page sends it back to the loopback listener.
"$dev" store setting "$dir/w.db" sync_default_server_url "$base" >/dev/null
out="$(call sign_in_dovetrim '{"link":true}' --browser follow)" || fail "sign_in_dovetrim: $out $(cat "$dir/err")"
[[ "$out" == *'"email":"ada@example.test"'* ]] || fail "sign_in_dovetrim answered [$out]"
grep -q "open-url: $base/auth/dovetrim/begin?flow=" "$dir/err" || fail "browser not opened: $(cat "$dir/err")"

# Stopped: offline. Started again on the same port with its state: the session still works.
kill "${pids[0]}"; wait "${pids[0]}" 2>/dev/null
out="$(call account_sessions)"
[[ "$out" == '{"code":"offline","message":"Wenlo can'"'"'t reach the server right now. Your work is saved here."}' ]] \
  || fail "stopped double: [$out]"
start_double "$port" --state "$dir/state.json"
out="$(call account_sessions)" || fail "after restart: $out"

out="$(call sign_out)" || fail "sign_out: $out"
[[ "$out" == null ]] || fail "sign_out answered [$out]"
[[ -z "$("$dev" secret status | grep entry)" ]] || fail "tokens left after sign-out"

exit $((failures > 0))
