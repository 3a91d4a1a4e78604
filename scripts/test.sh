#!/usr/bin/env bash
# All the tests: installs what is missing, builds and runs the suite, including
# the replay of every fuzz seed corpus.
#   scripts/test.sh            normal build in build/
#   scripts/test.sh --sanitize AddressSanitizer + UBSan build in build-asan/
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
dir=build
args=()
if [[ "${1:-}" == "--sanitize" ]]; then
  dir=build-asan
  args=(-DTAVRO_SANITIZE=ON -DTAVRO_BENCH=OFF)
  source scripts/sanitizer-env.sh
fi
bash scripts/configure.sh "$dir" "${args[@]}"
ninja -C "$dir"
ctest --test-dir "$dir" --output-on-failure -j "$(nproc)"
