#!/usr/bin/env bash
# Installs what is missing, builds the programs and libraries of the suite into build/app/ (not
# the tests, benchmarks or the device simulator) and starts the main program on the embedded
# SQLite database of that folder.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD_DIR:-$PWD/build}
bash tools/install-deps.sh
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQZ_BUILD_TESTS=OFF -DQZ_BUILD_BENCH=OFF >/dev/null
cmake --build "$BUILD" -j"$(nproc)"
exec "$BUILD/app/QZMainKTR"
