#!/usr/bin/env bash
# Two databases, each with its own data and config folders, share a
# workspace through the standalone double: A shares a seeded workspace and
# the double is killed (SIGKILL) in the middle of that push and started
# again from its state; B joins; both make random edits; once settled the
# digests match, the double holds each change once and both cursors stand
# at its last number. WENLO_SYNC_TASKS and WENLO_SYNC_ROUNDS make it longer.
set -uo pipefail
dev="$1"
tasks="${WENLO_SYNC_TASKS:-300}"
rounds="${WENLO_SYNC_ROUNDS:-3}"
dir="$(mktemp -d)"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; wait "$p" 2>/dev/null; done
  [[ -n "${WENLO_KEEP_DIR:-}" ]] && echo "kept $dir" || rm -rf "$dir"
}
trap cleanup EXIT
unset DBUS_SESSION_BUS_ADDRESS
export WENLO_LOG=off
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

if ! openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout "$dir/k.pem" \
    -out "$dir/c.pem" -days 2 -subj /CN=wenlo-test -addext subjectAltName=IP:127.0.0.1 >/dev/null 2>&1; then
  echo "openssl cannot make a certificate here"; exit 77
fi

double_pid=""
start_double() {
  : >"$dir/addr"
  "$dev" service-double --tls "$dir/c.pem" "$dir/k.pem" --state "$dir/state.json" --port "${1:-0}" >"$dir/addr" &
  double_pid=$!
  pids+=("$double_pid")
  for _ in $(seq 200); do [[ -s "$dir/addr" ]] && break; sleep 0.05; done
  base="$(cat "$dir/addr")"
}
start_double
port="${base##*:}"

# Each device: its database and its own config folder (its credentials).
call() {
  local who="$1"; shift
  XDG_CONFIG_HOME="$dir/$who-config" "$dev" call "$dir/$who.db" "$@" --ca "$dir/c.pem" 2>"$dir/$who-err"
}
sign_in() {
  call "$1" sign_in "{\"args\":{\"server\":\"$base\",\"email\":\"ada@example.test\",\"password\":\"correct horse\",\"register\":$2}}" >/dev/null \
    || fail "$1 sign_in: $(cat "$dir/$1-err")"
}
service_ops() {
  python3 - "$dir/state.json" "$1" <<'PY'
import json, sys
try:
    state = json.load(open(sys.argv[1]))
except Exception:
    print(0); sys.exit()
for w in state.get("workspaces", []):
    if w["id"] == sys.argv[2]:
        ids = [op["id"] for op in w["ops"]]
        seqs = [op["seq"] for op in w["ops"]]
        print(len(ids), len(set(ids)), max(seqs, default=0))
        sys.exit()
print(0, 0, 0)
PY
}
# Random edits straight on the file, as another program would: titles,
# priorities, and, when the fourth word is "new", a new task now and then.
# New tasks come from one side per round: tasks filed on both sides between
# two runs may still take the same number.
edit() {
  python3 - "$dir/$1.db" "$2" "$3" "$4" <<'PY' | while read -r kind a b; do
import random, sqlite3, sys
db, ws, seed, new = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4] == "new"
random.seed(seed)
c = sqlite3.connect(db)
ids = [r[0] for r in c.execute("SELECT id FROM issues WHERE workspace_id = ? AND archived_at IS NULL", (ws,))]
team = c.execute("SELECT id FROM teams WHERE workspace_id = ? ORDER BY id LIMIT 1", (ws,)).fetchone()[0]
for i in range(8):
    r = random.random()
    if (r < 0.6 or not new) and r < 0.8 and ids:
        print("update", random.choice(ids), '{"title":"edit %d-%d"}' % (seed, i))
    elif (r < 0.8 or not new) and ids:
        print("update", random.choice(ids), '{"priority":"%s"}' % random.choice(["low", "medium", "high", "urgent"]))
    else:
        print("create", team, "new %d-%d" % (seed, i))
PY
    if [[ "$kind" == update ]]; then "$dev" store update-issue "$dir/$1.db" "$a" "$b" >/dev/null 2>&1 || fail "update $a"
    else "$dev" store create-issue "$dir/$1.db" "$a" "$b" >/dev/null 2>&1 || fail "create"; fi
  done
}
pending() { call "$1" sync_status | python3 -c 'import json,sys; print(json.load(sys.stdin)["pending"])'; }
sync() { call "$1" sync_now >"$dir/$1-out" || fail "$1 sync_now: $(cat "$dir/$1-out") $(cat "$dir/$1-err")"; }

# A: a workspace of many tasks, opened, then shared.
team="$("$dev" store seed "$dir/a.db" --tasks "$tasks" | head -1)"
ws="$(python3 -c 'import sqlite3,sys; print(sqlite3.connect(sys.argv[1]).execute("SELECT workspace_id FROM teams WHERE id = ?", (sys.argv[2],)).fetchone()[0])' "$dir/a.db" "$team")"
"$dev" store setting "$dir/a.db" active_workspace_id "$ws" >/dev/null
sign_in a true
linked="$(call a link_workspace '{"name":"Shared","slug":"shared"}')" || fail "link: $(cat "$dir/a-err")"
[[ "$linked" == "\"$ws\"" ]] || fail "linked [$linked], not $ws"

# The push, with the double killed in the middle and started again.
call a sync_now >/dev/null &
push=$!
for _ in $(seq 400); do
  n="$(service_ops "$ws" | cut -d' ' -f1)"
  [[ "${n:-0}" -gt 0 ]] && break
  sleep 0.02
done
kill -9 "$double_pid"; wait "$double_pid" 2>/dev/null
echo "the double was killed holding ${n:-0} changes"
wait "$push"
start_double "$port"
for _ in $(seq 30); do
  sync a
  [[ "$(pending a)" == 0 ]] && break
done
[[ "$(pending a)" == 0 ]] || fail "A did not push everything"

# B joins and both edit.
sign_in b false
call b switch_workspace "{\"id\":\"$ws\"}" >/dev/null || fail "switch: $(cat "$dir/b-err")"
for r in $(seq "$rounds"); do
  edit a "$ws" "$((r * 2))" "$( ((r % 2)) && echo new || echo old)"
  edit b "$ws" "$((r * 2 + 1))" "$( ((r % 2)) && echo old || echo new)"
  sync a; sync b
done
# Settled: each side once more after the other.
sync a; sync b; sync a
da="$("$dev" sync digest "$dir/a.db" "$ws")"
db="$("$dev" sync digest "$dir/b.db" "$ws")"
[[ -n "$da" && "$da" == "$db" ]] || fail "digests differ: A [$da] B [$db]"
read -r count unique last <<<"$(service_ops "$ws")"
[[ "$count" == "$unique" ]] || fail "the double holds $count changes, $unique distinct"
for who in a b; do
  cursor="$("$dev" store setting "$dir/$who.db" "sync_cursor_seq:$ws")"
  [[ "$cursor" == "$last" ]] || fail "$who cursor [$cursor], last seq $last"
done

if ((failures)); then echo "$failures failure(s)"; exit 1; fi
echo "two databases agree: $da over $count changes"
