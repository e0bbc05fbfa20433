#!/usr/bin/env bash
# Changes written by hand in the wire form (tests/fixtures/sync/) pushed into
# the standalone double with curl, as another device of the account would,
# and pulled by the client; then the client's own push read back with curl
# and compared with its hand-written form. The double reads bodies as plain
# JSON values, so neither side's record writers vouch for the other.
set -uo pipefail
dev="$1"
fixtures="$(cd "$(dirname "$0")/../fixtures/sync" && pwd)"
source "$(dirname "$0")/online_lib.sh"
export XDG_CONFIG_HOME="$dir/config"
export WENLO_LOG=off
unset DBUS_SESSION_BUS_ADDRESS
command -v curl >/dev/null || { echo "curl is missing"; exit 77; }

make_certificate
start_double 0

call() { "$dev" call "$dir/w.db" "$@" --ca "$dir/c.pem" 2>"$dir/err"; }
api() { curl -s --cacert "$dir/c.pem" -H 'Content-Type: application/json' "$@"; }
row() { sqlite3 "$dir/w.db" "$1"; }
# json <file> <python expression over `v`>: prints the expression's value.
json() { python3 -c 'import json, sys; v = json.load(open(sys.argv[1])); print(eval(sys.argv[2]))' "$@"; }
fill() {
  sed -e "s/@WORKSPACE@/$ws/g" -e "s/@TEAM@/$team/g" -e "s/@STATE@/$state/g" -e "s/@USER@/$user/g" "$1"
}

call sign_in "{\"args\":{\"server\":\"$base\",\"email\":\"ada@example.test\",\"password\":\"correct horse\",\"register\":true}}" \
  >/dev/null || fail "sign_in: $(cat "$dir/err")"
ws="$(call link_workspace '{"name":"Shared","slug":"shared"}' | tr -d '"')"
[[ -n "$ws" ]] || fail "link_workspace: $(cat "$dir/err")"
call sync_now >/dev/null || fail "first sync_now: $(cat "$dir/err")"
team="$(row "SELECT id FROM teams WHERE workspace_id = '$ws' ORDER BY id LIMIT 1")"
state="$(row "SELECT id FROM workflow_states WHERE team_id = '$team' ORDER BY position LIMIT 1")"
user="$("$dev" store setting "$dir/w.db" local_user_id)"

# curl signs in as another device of the account and pushes the fixture.
api --data '{"email":"ada@example.test","password":"correct horse","device":"curl"}' "$base/api/auth/login" >"$dir/login"
peer="$(json "$dir/login" 'v["accessToken"]')"
fill "$fixtures/peer_changes.json" >"$dir/peer.json"
code="$(api -o "$dir/body" -w '%{http_code}' -H "Authorization: Bearer $peer" --data-binary @"$dir/peer.json" \
  "$base/api/workspaces/$ws/ops")"
[[ "$code" == 200 ]] || fail "curl push: $code $(cat "$dir/body")"

call sync_now >"$dir/out" || fail "sync_now: $(cat "$dir/out") $(cat "$dir/err")"
[[ "$(json "$dir/out" 'v["pulled"]')" == 6 ]] || fail "pulled: $(cat "$dir/out")"
[[ "$(row "SELECT name || ' ' || color FROM labels WHERE id = '5d4c3b2a-1f0e-4d9c-8b7a-6f5e4d3c2b01'")" == "Needs review #aa3366" ]] \
  || fail "the renamed tag: [$(row "SELECT * FROM labels WHERE workspace_id = '$ws'")]"
[[ "$(row "SELECT count(*) FROM labels WHERE id = '5d4c3b2a-1f0e-4d9c-8b7a-6f5e4d3c2b02'")" == 0 ]] || fail "the deleted tag is there"
[[ "$(row "SELECT title || '|' || priority || '|' || number || '|' || state_id FROM issues WHERE id = '8e7d6c5b-4a39-4281-9f0e-1d2c3b4a5901'")" \
  == "Filed elsewhere, renamed|urgent|9001|$state" ]] || fail "the task: [$(row "SELECT * FROM issues WHERE number = 9001")]"
cursor="$("$dev" store setting "$dir/w.db" "sync_cursor_seq:$ws")"
api -H "Authorization: Bearer $peer" "$base/api/workspaces/$ws/ops?afterSeq=0&limit=1000" >"$dir/all"
[[ "$cursor" == "$(json "$dir/all" 'max(op["seq"] for op in v)')" ]] || fail "cursor $cursor"

# The client's tag, read back with curl in the form written by hand.
call create_label "{\"workspaceId\":\"$ws\",\"name\":\"From the client\",\"color\":\"#123456\"}" >/dev/null \
  || fail "create_label: $(cat "$dir/err")"
call sync_now >/dev/null || fail "sync_now after the tag: $(cat "$dir/err")"
api -H "Authorization: Bearer $peer" "$base/api/workspaces/$ws/ops?afterSeq=$cursor&limit=200" >"$dir/pushed"
fill "$fixtures/client_tag.json" >"$dir/expected"
device="$("$dev" store setting "$dir/w.db" device_id)"
python3 - "$dir/pushed" "$dir/expected" "$device" <<'PY' || fail "the client's push differs from its fixture"
import json, re, sys
pushed, expected, device = json.load(open(sys.argv[1])), json.load(open(sys.argv[2])), sys.argv[3]
uuid = re.compile(r"^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$")
tags = [op for op in pushed if op["entity"] == "labels" and op["op"] == "insert"]
ok = len(tags) == 1
for op in tags:
    # The row's own id is drawn by the client: the fixture names it by place.
    want = json.loads(json.dumps(expected).replace("@ENTITY_ID@", op["entityId"]))
    form = {"workspaceId": op["workspaceId"], "entity": op["entity"], "op": op["op"],
            "fields": {f["field"]: f["value"] for f in op["fields"]}}
    checks = {
        "form": form == want,
        "ids": bool(uuid.match(op["id"]) and uuid.match(op["entityId"])),
        "clock": op["at"]["device"] == device and all(f["at"] == op["at"] for f in op["fields"]),
        "seq": isinstance(op["seq"], int) and op["seq"] > 0,
        "fields once": len(op["fields"]) == len(form["fields"]),
    }
    for name, good in checks.items():
        if not good:
            print("FAIL:", name, json.dumps(op))
            ok = False
sys.exit(0 if ok else 1)
PY

exit $((failures > 0))
