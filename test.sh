#!/usr/bin/env bash
# Installs what is missing, builds everything with warnings as errors and runs
# every test headless.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
export QT_QPA_PLATFORM=offscreen
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPAROLE_WERROR=ON
cmake --build build-test
ctest --test-dir build-test --output-on-failure -j 2
