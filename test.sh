#!/usr/bin/env bash
# Installs what is missing, then checks the formatting and builds and runs
# every test headless: the fuzz targets for a minute each, the whole suite
# under AddressSanitizer and UndefinedBehaviorSanitizer, and the whole suite in
# the ordinary build, with the test that installs the .deb. Warnings are errors
# in every build.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh test
scripts/check-format.sh
export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)

CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPAROLE_FUZZ=ON -DPAROLE_WERROR=ON
cmake --build build-fuzz
scripts/fuzz.sh "${PAROLE_FUZZ_SECONDS:-60}" build-fuzz

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPAROLE_SANITIZE=ON \
  -DPAROLE_BENCHMARKS=OFF -DPAROLE_WERROR=ON
cmake --build build-asan
LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp" UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs"

cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPAROLE_WERROR=ON \
  -DPAROLE_DEB_TEST=ON
cmake --build build-test
ctest --test-dir build-test --output-on-failure -j "$jobs"
