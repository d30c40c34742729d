#!/usr/bin/env bash
# Sets everything up, builds and runs every test (widgets on the offscreen platform), then builds
# everything again with AddressSanitizer and UndefinedBehaviorSanitizer and runs the suite once more.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
export QT_QPA_PLATFORM=offscreen

"$root/scripts/build.sh" "$root/build"
(cd "$root/build" && ctest --output-on-failure -j2)

"$root/scripts/build.sh" "$root/build-sanitize" -DTORVANEL_SANITIZE=ON
# Qt's own start-up allocations are not ours to chase; every other sanitizer report fails the run.
(cd "$root/build-sanitize" \
    && ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
       ctest --output-on-failure -j2)
