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
# Arguments from a file: an export with a byte-order mark and CRLF lines.
printf '{"text":"\\ufeffTitle\\r\\nFrom a file\\r\\n"}' > "$dir/args.json"
expect 0 '{"source":"unknown","tasks":[{"title":"From a file","description":"","status":null,"priority":"none","assignee":null,"labels":[],"dueDate":null,"estimate":null,"row":2}],"skipped":[],"statuses":[],"labels":[],"people":[],"ignoredColumns":[]}' 'nudges: 0' \
  -- call "$db" read_import "@$dir/args.json"
expect 1 'cannot read /no/such/file' '' -- call "$db" read_import @/no/such/file
# The stand-in window opener names the page of the new note.
sticky_db="$dir/s.db"
out="$("$dev" call "$sticky_db" new_sticky 2>"$dir/err")"
if [[ "$out" != "null" ]] ||
  ! grep -qxE 'window: sticky\.html\?id=[0-9a-f-]{36}' "$dir/err" || ! grep -qx 'nudges: 1' "$dir/err"; then
  echo "FAIL: wenlo-dev call new_sticky printed [$out] and [$(cat "$dir/err")]"
  failures=$((failures + 1))
fi
# A fixed clock reaches the operations: the running cycle and the days left follow --now.
sticky="$(sed -n 's/^window: sticky.html?id=//p' "$dir/err")"
workspace="$("$dev" call "$sticky_db" sticky_bootstrap "{\"id\":\"$sticky\"}" 2>/dev/null |
  grep -o '"workspaceId":"[^"]*"' | head -1 | cut -d'"' -f4)"
team="$("$dev" call "$sticky_db" list_teams "{\"workspaceId\":\"$workspace\"}" 2>/dev/null |
  grep -o '"id":"[^"]*"' | head -1 | cut -d'"' -f4)"
expect 0 'null' 'nudges: 1' -- call --now 1990-01-01T00:00:00Z "$sticky_db" active_cycle "{\"teamId\":\"$team\"}"
cycle="$("$dev" call --now 2030-01-09T12:00:00Z "$sticky_db" create_cycle \
  "{\"args\":{\"teamId\":\"$team\",\"name\":null,\"startsAt\":\"2030-01-01T00:00:00Z\",\"endsAt\":\"2030-01-11T00:00:00Z\"}}" 2>/dev/null)"
if ! grep -q '"daysLeft":1}$' <<<"$cycle"; then
  echo "FAIL: create_cycle under --now answered [$cycle]"
  failures=$((failures + 1))
fi
# Its burndown under the same clock: days 0 to 10, the last two ahead of now.
insights="$("$dev" call --now 2030-01-09T12:00:00Z "$sticky_db" insights "{\"teamId\":\"$team\"}" 2>/dev/null)"
if [[ "$(grep -o '"day":' <<<"$insights" | wc -l)" != 11 || "$(grep -o '"projected":true' <<<"$insights" | wc -l)" != 2 ]] ||
  ! grep -q '"day":10,"at":"2030-01-11T00:00:00Z"' <<<"$insights" || ! grep -q '"cycleName":"Cycle [0-9]*"' <<<"$insights"; then
  echo "FAIL: insights under --now answered [$insights]"
  failures=$((failures + 1))
fi

expect 2 '' 'usage: wenlo-dev call <db> <command> [<json-args> | @<file>] [--now <timestamp>] [--home <dir>] [--exe <path>] [--dialog <path|cancel|lost>]...' -- call "$db"

# The assistant commands on a home folder of our own.
home="$dir/home"
expect 0 '{"ok":true,"said":"Codex had no configuration, so there was nothing to remove.","kept":[],"backup":null,"restart":null}' \
  'nudges: 0' -- call "$db" disconnect_client '{"id":"codex"}' --home "$home" --exe /opt/w/wenlo
expect 0 '{"path":"/opt/w/wenlo-mcp","found":false,"config":"{\n  \"mcpServers\": {\n    \"wenlo\": {\n      \"command\": \"/opt/w/wenlo-mcp\"\n    }\n  }\n}"}' \
  'nudges: 0' -- call "$db" mcp_setup --exe /opt/w/wenlo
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
# The first start seeds at the fixed instant; the second finds the seed.
first="$("$dev" call "$db" bootstrap --now 2024-05-01T09:30:00Z 2>/dev/null)"
second="$("$dev" call "$db" bootstrap 2>/dev/null)"
field() { grep -o "\"$1\":[^,}]*" <<<"$2" | head -n 1; }
if [[ "$(field firstRun "$first")" != '"firstRun":true' || "$(field firstRun "$second")" != '"firstRun":false' ||
  "$(field platform "$first")" != '"platform":"platform-linux"' ||
  "$(field currentUserId "$first")" != "$(field currentUserId "$second")" ||
  "$(field createdAt "$first")" != '"createdAt":"2024-05-01T09:30:00Z"' ]]; then
  echo "FAIL: bootstrap twice answered [${first:0:300}...] then [${second:0:300}...]"
  failures=$((failures + 1))
fi
team="$(grep -o '"activeTeam":"[^"]*"' <<<"$second" | cut -d'"' -f4)"
workspace="$(grep -o '"workspace":{"id":"[^"]*"' <<<"$second" | cut -d'"' -f6)"
expect 1 '{"code":"invalid","message":"High is not a valid Priority"}' 'nudges: 1' \
  -- call "$db" create_issue "{\"args\":{\"workspaceId\":\"$workspace\",\"teamId\":\"$team\",\"title\":\"x\",\"priority\":\"High\"}}"
expect 1 'invalid args `args` for command `create_issue`: missing field `title`' 'nudges: 0' \
  -- call "$db" create_issue "{\"args\":{\"workspaceId\":\"$workspace\",\"teamId\":\"$team\"}}"
expect 1 '{"code":"invalid","message":"Standard is not a vocabulary"}' 'nudges: 1' \
  -- call "$db" set_vocabulary '{"vocabulary":"Standard"}'
expect 0 '[]' 'nudges: 1' -- call "$db" list_workflow_states '{"teamId":"no-such-team"}'
expect 1 '{"code":"not-found","message":"task not found"}' 'nudges: 1' -- call "$db" delete_issue '{"id":"gone"}'

# Renames 120 s apart are one session, one 121 s after the last starts another;
# undo wipes no later edit and puts a whole chain back.
issue="$("$dev" call "$db" create_issue \
  "{\"args\":{\"workspaceId\":\"$workspace\",\"teamId\":\"$team\",\"title\":\"First\"}}" --now 2024-05-02T10:00:00Z 2>/dev/null |
  grep -o '"id":"[^"]*"' | head -1 | cut -d'"' -f4)"
rename() { "$dev" call "$db" update_issue "{\"args\":{\"id\":\"$issue\",\"title\":\"$1\"}}" --now "$2" >/dev/null 2>&1; }
rename Second 2024-05-02T10:01:00Z
rename Third 2024-05-02T10:03:00Z
rename Fourth 2024-05-02T10:05:01Z
sessions="$("$dev" call "$db" recent_sessions "{\"workspaceId\":\"$workspace\",\"limit\":4}" 2>/dev/null)"
spans="$(grep -o '"startedAt":"[^"]*","endedAt":"[^"]*"' <<<"$sessions" | tr '\n' ' ')"
if [[ "$spans" != '"startedAt":"2024-05-02T10:05:01Z","endedAt":"2024-05-02T10:05:01Z" "startedAt":"2024-05-02T10:00:00Z","endedAt":"2024-05-02T10:03:00Z" ' ]]; then
  echo "FAIL: recent_sessions answered [$sessions]"
  failures=$((failures + 1))
fi
rename_id() {
  grep -o "\"id\":\"[^\"]*\",\"issueId\":\"$issue\",\"actorId\":\"[^\"]*\",\"kind\":\"titleChanged\",\"from\":\"[^\"]*\",\"to\":\"$1\"" <<<"$sessions" | cut -d'"' -f4
}
earlier="\"$(rename_id Second)\",\"$(rename_id Third)\""
expect 0 '0' 'nudges: 1' -- call "$db" undo_changes "{\"ids\":[$earlier]}"
expect 0 '3' 'nudges: 1' -- call "$db" undo_changes "{\"ids\":[$earlier,\"$(rename_id Fourth)\"]}"
title="$("$dev" call "$db" issue_detail "{\"id\":\"$issue\"}" 2>/dev/null | grep -o '"title":"[^"]*"' | head -1)"
[[ "$title" == '"title":"First"' ]] || { echo "FAIL: after undo the task is $title"; failures=$((failures + 1)); }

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

# Every line of the listing is a name and its kind; the settings commands are there.
listing="$("$dev" commands)"
for name in bootstrap set_vocabulary create_issue move_issue existing_issue_ids move_workflow_state \
  set_following mark_all_updates_read; do
  grep -qx "$name async" <<<"$listing" || { echo "FAIL: wenlo-dev commands lacks $name"; failures=$((failures + 1)); }
done
if ! grep -qx 'get_setting async' <<<"$listing" || ! grep -qx 'set_setting async' <<<"$listing" ||
  grep -vqE '^[a-z0-9_]+ (sync|async)$' <<<"$listing"; then
  echo "FAIL: wenlo-dev commands printed [$listing]"
  failures=$((failures + 1))
fi

exit $((failures > 0))
