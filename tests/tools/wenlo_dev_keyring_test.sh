#!/usr/bin/env bash
# The credential store on a real Secret Service: gnome-keyring on a session
# bus of its own. Signing in keeps both tokens in the keyring (no private
# files), a locked keyring answers "unreachable" rather than "signed out",
# and signing out removes the entries.
set -uo pipefail
dev="$1"
if [[ -z "${WENLO_KEYRING_BUS:-}" ]]; then
  command -v dbus-run-session >/dev/null && command -v gnome-keyring-daemon >/dev/null && command -v secret-tool >/dev/null \
    || { echo "dbus-run-session, gnome-keyring-daemon or secret-tool missing"; exit 77; }
  WENLO_KEYRING_BUS=1 exec dbus-run-session -- bash "$0" "$@"
fi
source "$(dirname "$0")/online_lib.sh"
export HOME="$dir/home" XDG_DATA_HOME="$dir/data" XDG_CONFIG_HOME="$dir/config" XDG_RUNTIME_DIR="$dir/run"
mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

# A login keyring made and unlocked with this password, as a desktop session has.
printf 'keyring-password' | gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>"$dir/keyring.err" &
pids+=($!)
# Asked before it owns its name, the bus would start another daemon, without the login keyring.
owned() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true'
}
for _ in $(seq 400); do owned && break; sleep 0.05; done
owned || { echo "gnome-keyring does not start here: $(cat "$dir/keyring.err")"; exit 77; }

make_certificate
start_double
call() { "$dev" call "$dir/w.db" "$@" --ca "$dir/c.pem" 2>"$dir/err"; }

out="$(call sign_in "{\"args\":{\"server\":\"$base\",\"email\":\"ada@example.test\",\"password\":\"correct horse\",\"register\":true}}")" \
  || fail "sign_in: $out $(cat "$dir/err")"
status="$("$dev" secret status)"
[[ "$status" == *"store: secret-service"*"entry: access-token"*"entry: refresh-token"* ]] || fail "secret status [$status]"
[[ ! -e "$XDG_CONFIG_HOME/com.dovetrim.wenlo/credentials" ]] || fail "private files beside the keyring"
token="$(secret-tool lookup service com.dovetrim.wenlo user access-token)"
[[ -n "$token" ]] || fail "no access token in the keyring"
for f in "$dir"/w.db*; do grep -qF -- "$token" "$f" && fail "token in $f"; done
out="$(call account_sessions)" || fail "account_sessions: $out"

out="$(call sign_out)" || fail "sign_out: $out"
[[ -z "$(secret-tool search --all service com.dovetrim.wenlo 2>/dev/null)" ]] || fail "entries left after sign-out"

# Locked: the tokens are out of reach, which is not the same as having none.
out="$(call sign_in "{\"args\":{\"server\":\"$base\",\"email\":\"ada@example.test\",\"password\":\"correct horse\",\"register\":false}}")" \
  || fail "sign_in again: $out $(cat "$dir/err")"
# (secret-tool locks, then may crash on its way out: its status says nothing.)
(secret-tool lock --collection=login; true) >/dev/null 2>&1
out="$(call account_sessions)"
[[ "$out" == *'"code":"invalid"'*"keychain"* ]] || fail "locked keyring answered [$out]"
[[ -z "$(secret-tool lookup service com.dovetrim.wenlo user access-token 2>/dev/null)" ]] || fail "the keyring did not lock"
exit $((failures > 0))
