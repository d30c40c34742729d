#!/usr/bin/env bash
# Sets everything up, builds and starts the program. Its data files live beside it, in build/bin/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$root/build"
exec "$root/build/bin/torvanel"
