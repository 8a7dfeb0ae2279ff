#!/usr/bin/env bash
# Builds everything and runs every test (core, widgets, gl, end to end) under
# Xvfb, then every test again in an ASan/UBSan build (leaks checked, every
# finding fatal), the core tests in a ThreadSanitizer build, and each fuzz
# target from its seed corpus. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
JOBS=$(nproc)
export KESTRAVA_NO_PAUSE=1
# Every build of this command treats a warning as an error.
WERROR=-DCMAKE_COMPILE_WARNING_AS_ERROR=ON

# A build that the next stage needs runs beside the tests of the stage
# before it, at lower priority, its output in a log shown when it fails.
background() { # NAME COMMAND...: starts the command, its log in build-logs/NAME.log
  local name=$1
  shift
  mkdir -p build-logs
  (nice -n 10 "$@" >"build-logs/$name.log" 2>&1) &
  eval "pid_$name=$!"
}
finish() { # NAME: waits for it; its log and a failure when it failed
  local name=$1 pid
  eval "pid=\$pid_$name"
  wait "$pid" || { tail -n 80 "build-logs/$name.log"; echo "the $name build failed"; exit 1; }
}

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$WERROR"
cmake --build build -j"$JOBS"

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKV_SANITIZE=ON -DKV_BENCH=OFF "$WERROR"
background asan cmake --build build-asan -j"$JOBS"
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" \
  ctest --test-dir build --output-on-failure -j"$JOBS" --timeout 600
finish asan

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DKV_FUZZ=ON -DKV_BENCH=OFF "$WERROR"
background fuzz cmake --build build-fuzz -j"$JOBS" --target fuzz_raw_header fuzz_tiff_stack fuzz_transfer_file \
  fuzz_image_server fuzz_transfer16_file fuzz_measurement_file fuzz_obj_surface fuzz_clip_plane_file \
  fuzz_settings_file fuzz_make_corpus
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKV_TSAN=ON -DKV_BENCH=OFF "$WERROR"
background tsan cmake --build build-tsan -j"$JOBS" --target render_gltest \
  $(ninja -C build-tsan -t targets all | grep -oE '^[a-z]+_[A-Za-z0-9_]+_test:' | tr -d : | sort -u)

# Every test under ASan/UBSan. The options must be there when each process
# starts (the viewers of the end-to-end runs inherit them): leaks are checked,
# the first finding ends the process, and only the system libraries' own
# leaks are suppressed.
asan_tests() {
  ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:abort_on_error=0" \
  LSAN_OPTIONS="suppressions=$PWD/tests/support/lsan.supp:print_suppressions=0" \
  UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" \
    ctest --test-dir build-asan --output-on-failure -j"$JOBS" --timeout 900 "$@"
}
# Now and then LeakSanitizer's tracer, which stops every thread for the leak
# check at exit, crashes after every case of a test has passed ("Tracer
# caught signal 11"): no finding, and no leak check either. When those are
# the only failures, they run once more; any other failure fails the stage.
if ! asan_tests; then
  rerun=$(python3 scripts/tracer_crashes.py build-asan/Testing/Temporary/LastTest.log) || exit 1
  echo "The leak checker's tracer crashed at the exit of: $(echo $rerun). Running them again."
  asan_tests --rerun-failed
fi

# The core tests under ThreadSanitizer, and the texture builds, whose
# workers split the volume while the GUI thread uploads (on every core and on
# one). oneTBB is not instrumented: what happens inside it is suppressed,
# the parallel layer annotates the rest.
finish tsan
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/tests/support/tsan.supp"
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" \
  ctest --test-dir build-tsan --output-on-failure -j2 -R '^render_VolumeRenderer_textures_gltest' --timeout 900 &
tsan_gl=$!
ctest --test-dir build-tsan --output-on-failure -j"$JOBS" -L core --timeout 900
wait "$tsan_gl" || { echo "the texture tests failed under ThreadSanitizer"; exit 1; }
unset TSAN_OPTIONS

# Each fuzz target for 25 s from its seed corpus; a finding fails the run.
finish fuzz
rm -rf build-fuzz/corpus
build-fuzz/fuzz/fuzz_make_corpus build-fuzz/corpus
# Seeds kept as small text files in the repository join the generated ones.
cp -r fuzz/corpus/. build-fuzz/corpus/
pids=()
for target in raw_header tiff_stack transfer_file image_server transfer16_file measurement_file obj_surface clip_plane_file settings_file; do
  (UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
   build-fuzz/fuzz/fuzz_$target -max_total_time=25 -rss_limit_mb=4096 build-fuzz/corpus/$target \
     > build-fuzz/fuzz_$target.log 2>&1 || { tail -n 60 build-fuzz/fuzz_$target.log; exit 1; }) &
  pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid"; done
