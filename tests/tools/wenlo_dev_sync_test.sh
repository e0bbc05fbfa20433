#!/usr/bin/env bash
# wenlo-dev sync from the outside: two files linked to one workspace exchange
# their users once, and linking again changes nothing.
set -uo pipefail
dev="$1"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
failures=0

check() {  # check <what> <got> <want>
  if [[ "$2" != "$3" ]]; then
    echo "FAIL: $1"
    echo "  got  [$2]"
    echo "  want [$3]"
    failures=$((failures + 1))
  fi
}

a="$("$dev" sync link "$dir/a.db" w-shared)"
check "link answers a user id" "$?:${#a}" "0:36"
check "linking again keeps the user" "$("$dev" sync link "$dir/a.db" w-shared)" "$a"
b="$("$dev" sync link "$dir/b.db" w-shared)"
[[ "$a" != "$b" ]] || check "each file has its own user" "$b" "not $a"

check "each user reaches the other file" "$("$dev" sync exchange "$dir/a.db" "$dir/b.db")" \
  "a to b: changed 1, waiting 0, dropped 0, refused 0
b to a: changed 1, waiting 0, dropped 0, refused 0"
check "and only once" "$("$dev" sync exchange "$dir/a.db" "$dir/b.db")" \
  "a to b: changed 0, waiting 0, dropped 0, refused 0
b to a: changed 0, waiting 0, dropped 0, refused 0"

"$dev" sync link "$dir/c.db" >/dev/null 2>&1
check "link without a workspace is a usage error" "$?" "2"

exit $((failures > 0))
