#!/usr/bin/env bash
# wenlo-dev crypto from the outside: one object in, one out, the sentence of
# a failure as {"error"} with status 1, and one answer per line with --lines.
set -uo pipefail
dev="$1"
failures=0

# expect <status> <stdout> <operation> [--lines] -- <stdin>
expect() {
  local want_status="$1" want_out="$2"
  shift 2
  local args=()
  while [[ "$1" != "--" ]]; do args+=("$1"); shift; done
  local out status
  out="$(printf '%s' "$2" | "$dev" crypto "${args[@]}")"
  status=$?
  if [[ "$status" != "$want_status" || "$out" != "$want_out" ]]; then
    echo "FAIL: wenlo-dev crypto ${args[*]} <<< $2"
    echo "  status $status, want $want_status"
    echo "  stdout [$out], want [$want_out]"
    failures=$((failures + 1))
  fi
}

key='a2tra2tra2tra2tra2tra2tra2tra2tra2tra2tra2s='  # 32 times "k"
nonce='bm5ubm5ubm5ubm5ubm5ubm5ubm5ubm5u'           # 24 times "n"
# A fixed nonce gives a fixed answer (the same as noble's); keys it does not know are ignored.
expect 0 '{"nonce":"bm5ubm5ubm5ubm5ubm5ubm5ubm5ubm5u","ciphertext":"nZEtuBYXg8vgOkaLEFO1/SVY"}' seal -- \
  "{\"key\":\"$key\",\"nonce\":\"$nonce\",\"plaintext\":\"aGk=\",\"aad\":\"\",\"extra\":[1]}"
expect 0 '{"plaintext":"aGk="}' open -- \
  "{\"key\":\"$key\",\"nonce\":\"$nonce\",\"ciphertext\":\"nZEtuBYXg8vgOkaLEFO1/SVY\",\"aad\":\"\"}"
# Another associated text, a 12-byte nonce, unpadded Base64: the failure's sentence.
expect 1 '{"error":"Could not read that."}' open -- \
  "{\"key\":\"$key\",\"nonce\":\"$nonce\",\"ciphertext\":\"nZEtuBYXg8vgOkaLEFO1/SVY\",\"aad\":\"eA==\"}"
expect 1 '{"error":"Could not read that."}' open -- \
  "{\"key\":\"$key\",\"nonce\":\"bm5ubm5ubm5ubm5u\",\"ciphertext\":\"%\",\"aad\":\"\"}"
expect 1 '{"error":"Could not read that."}' hkdf -- '{"ikm":"aGk","salt":"","info":"","length":4}'
expect 1 "{\"error\":\"That device key isn't valid.\"}" x25519 -- "{\"scalar\":\"$key\",\"point\":\"aGk=\"}"
expect 1 '{"error":"Could not derive a key."}' hkdf -- '{"ikm":"","salt":"","info":"","length":8161}'
expect 1 '{"error":"missing key plaintext"}' seal -- "{\"key\":\"$key\",\"aad\":\"\"}"
# One answer a line; the status tells whether any failed.
expect 1 $'{"okm":"63Dw"}\n{"error":"missing key ikm"}' hkdf --lines -- \
  $'{"ikm":"","salt":"","info":"","length":3}\n\n{"salt":""}\n'
expect 2 "" sign -- ""

if [[ $failures -gt 0 ]]; then
  echo "$failures failed"
  exit 1
fi
echo "wenlo-dev crypto: all passed"
