#!/usr/bin/env bash
# Installs what is missing, builds parole and starts it.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh run
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DPAROLE_BENCHMARKS=OFF
cmake --build build --target parole
exec build/app/parole
