#!/usr/bin/env bash
# Sets everything up, builds the program and its help file (nothing else) and starts the program that
# was just built. Its vault lives in vault/ in the checkout, which git ignores and rm -rf build keeps.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" -j"$(nproc)" --target torvanel help_file
exec "$root/build/bin/torvanel" --data-dir "$root/vault" "$@"
