#!/usr/bin/env bash
# Builds the viewer and starts it on the bundled sample volume.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
if [ ! -f app/CMakeLists.txt ]; then
  echo "The viewer is not built yet: only the core library and its tests exist so far."
  exit 1
fi
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)"
exec ./build/app/kestrava "$@"
