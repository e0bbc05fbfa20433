#!/usr/bin/env bash
# wenlo-dev call --dialog: the command's dialogs answered in order from the
# command line (a path, cancel, lost, a remote URI), what they were asked
# and what the opener would open, on standard error.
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
  # A dialog that went away is logged as a fault; the log line is not what is checked here.
  err="$(grep -v 'command finished' "$dir/err")"
  if [[ "$status" != "$want_status" || "$out" != "$want_out" || "$err" != "$want_err" ]]; then
    echo "FAIL: wenlo-dev $*"
    echo "  status $status, want $want_status"
    echo "  stdout [$out], want [$want_out]"
    echo "  stderr [$err], want [$want_err]"
    failures=$((failures + 1))
  fi
}

boot="$("$dev" call "$db" bootstrap 2>/dev/null)"
workspace="$(grep -o '"workspace":{"id":"[^"]*"' <<<"$boot" | cut -d'"' -f6)"
project="$("$dev" call "$db" create_project "{\"workspaceId\":\"$workspace\",\"name\":\"Files\"}" 2>/dev/null |
  grep -o '"id":"[^"]*"' | head -1 | cut -d'"' -f4)"
printf '{"kind":"project","targetId":"%s","name":"docs/hello.txt","mime":"text/plain","data":"SGVsbG8="}' \
  "$project" >"$dir/attach.json"
file="$("$dev" call "$db" attach_file "@$dir/attach.json" 2>/dev/null | grep -o '"id":"[^"]*"' | head -1 | cut -d'"' -f4)"
save="{\"id\":\"$file\",\"name\":\"docs/hello.txt\"}"

expect 0 'null' $'dialog: save-file hello.txt\nnudges: 1' -- call "$db" save_attachment "$save" --dialog cancel
expect 1 '{"code":"internal","message":"The save dialog closed unexpectedly."}' $'dialog: save-file hello.txt\nnudges: 1' \
  -- call "$db" save_attachment "$save" --dialog lost
expect 1 '{"code":"internal","message":"Choose a local folder."}' $'dialog: save-file hello.txt\nnudges: 1' \
  -- call "$db" save_attachment "$save" --dialog sftp://host/home/hello.txt
expect 0 'null' $'dialog: save-file hello.txt\nnudges: 1' -- call "$db" save_attachment "$save" --dialog "$dir/out.txt"
if [[ "$(cat "$dir/out.txt")" != "Hello" ]]; then
  echo "FAIL: save_attachment wrote [$(cat "$dir/out.txt")]"
  failures=$((failures + 1))
fi
# With no answer given, the dialog ends unanswered.
expect 1 '{"code":"internal","message":"The folder picker closed unexpectedly."}' $'dialog: pick-folder\nnudges: 0' \
  -- call "$db" pick_repository
expect 0 "\"$dir\"" $'dialog: pick-folder\nnudges: 0' -- call "$db" pick_repository --dialog "$dir"
expect 0 "\"$dir/a.plm\"" $'dialog: open-file Pellam note: plm\nnudges: 0' -- call "$db" pick_note --dialog "$dir/a.plm"

# The recording opener names what it would open; a refused path opens nothing.
printf '{"activeNoteTitle":"A","note":{"content":"","objects":[]}}' >"$dir/a.plm"
expect 0 'null' $"open: $dir/a.plm"$'\nnudges: 0' -- call "$db" open_note "{\"path\":\"$dir/a.plm\"}"
mkdir "$dir/folder.plm"
expect 1 '{"code":"internal","message":"Could not open that note: not a regular file"}' 'nudges: 0' \
  -- call "$db" open_note "{\"path\":\"$dir/folder.plm\"}"

if ((failures > 0)); then
  echo "$failures failure(s)"
  exit 1
fi
echo "wenlo-dev dialogs: all passed"
