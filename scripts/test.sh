#!/usr/bin/env bash
# Builds everything and runs every test (core, widgets, gl) under Xvfb, then
# the core tests again in an ASan/UBSan build. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
JOBS=$(nproc)
export KESTRAVA_NO_PAUSE=1
# Every build of this command treats a warning as an error.
WERROR=-DCMAKE_COMPILE_WARNING_AS_ERROR=ON

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$WERROR"
cmake --build build -j"$JOBS"
xvfb-run -a -s "-screen 0 1280x1024x24" \
  ctest --test-dir build --output-on-failure -j"$JOBS" --timeout 600

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKV_SANITIZE=ON -DKV_BENCH=OFF "$WERROR"
cmake --build build-asan -j"$JOBS"

# The fuzz targets are not run here, only kept building.
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DKV_FUZZ=ON -DKV_BENCH=OFF "$WERROR"
cmake --build build-fuzz -j"$JOBS" --target fuzz_raw_header fuzz_tiff_stack

ctest --test-dir build-asan --output-on-failure -j"$JOBS" -L core --timeout 900
