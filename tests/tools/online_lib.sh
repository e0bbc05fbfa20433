# What the scripts that run wenlo-dev against its service double share: a
# scratch folder and the processes to end with it, failures counted, a
# certificate for 127.0.0.1 (or the skip status without openssl), and the
# double started over TLS with its address in $base.
dir="$(mktemp -d)"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; wait "$p" 2>/dev/null; done
  rm -rf "$dir"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

make_certificate() {
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout "$dir/k.pem" \
    -out "$dir/c.pem" -days 2 -subj /CN=wenlo-test -addext subjectAltName=IP:127.0.0.1 >/dev/null 2>&1 \
    || { echo "openssl cannot make a certificate here"; exit 77; }
}

# start_double [port] [more options]: the double in the background.
start_double() {
  local port="${1:-0}"
  shift || true
  : >"$dir/addr"
  "$dev" service-double --tls "$dir/c.pem" "$dir/k.pem" --port "$port" "$@" >"$dir/addr" &
  pids+=($!)
  for _ in $(seq 100); do [[ -s "$dir/addr" ]] && break; sleep 0.05; done
  base="$(cat "$dir/addr")"
}
