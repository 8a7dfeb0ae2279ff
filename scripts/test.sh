#!/usr/bin/env bash
# Builds everything and runs every test (core, widgets, gl) under Xvfb, then
# the core tests again in an ASan/UBSan and in a ThreadSanitizer build, and
# each fuzz target from its seed corpus. Exits non-zero on any failure.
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

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DKV_FUZZ=ON -DKV_BENCH=OFF "$WERROR"
cmake --build build-fuzz -j"$JOBS" --target fuzz_raw_header fuzz_tiff_stack fuzz_transfer_file fuzz_image_server fuzz_transfer16_file fuzz_measurement_file fuzz_obj_surface fuzz_clip_plane_file fuzz_settings_file fuzz_make_corpus

ctest --test-dir build-asan --output-on-failure -j"$JOBS" -L core --timeout 900

# The core tests under ThreadSanitizer. oneTBB is not instrumented: what
# happens inside it is suppressed, the parallel layer annotates the rest.
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKV_TSAN=ON -DKV_BENCH=OFF "$WERROR"
cmake --build build-tsan -j"$JOBS" --target \
  $(ninja -C build-tsan -t targets all | grep -oE '^[a-z]+_[A-Za-z0-9_]+_test:' | tr -d : | sort -u)
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/tests/support/tsan.supp" \
  ctest --test-dir build-tsan --output-on-failure -j"$JOBS" -L core --timeout 900

# Each fuzz target for 25 s from its seed corpus; a finding fails the run.
rm -rf build-fuzz/corpus
build-fuzz/fuzz/fuzz_make_corpus build-fuzz/corpus
# Seeds kept as small text files in the repository join the generated ones.
cp -r fuzz/corpus/. build-fuzz/corpus/
pids=()
for target in raw_header tiff_stack transfer_file image_server transfer16_file measurement_file obj_surface clip_plane_file settings_file; do
  (build-fuzz/fuzz/fuzz_$target -max_total_time=25 -rss_limit_mb=4096 build-fuzz/corpus/$target \
     > build-fuzz/fuzz_$target.log 2>&1 || { tail -n 60 build-fuzz/fuzz_$target.log; exit 1; }) &
  pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid"; done
