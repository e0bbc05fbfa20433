#!/usr/bin/env bash
# The committed web/src/wire.ts is what `wenlo-dev json types` prints from
# the record tables today; a record changed without `make web-types` fails
# here, showing the difference.
set -uo pipefail
dev="$1"
committed="$2"
fresh="$(mktemp)"
trap 'rm -f "$fresh"' EXIT
if ! "$dev" json types >"$fresh"; then
  echo "FAIL: wenlo-dev json types: $(cat "$fresh")"
  exit 1
fi
if ! diff -u "$committed" "$fresh"; then
  echo "FAIL: $committed is stale: run make web-types"
  exit 1
fi
