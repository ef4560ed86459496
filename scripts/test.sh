#!/usr/bin/env bash
# Builds everything in Release and runs all tests, then the unit tests again under
# AddressSanitizer + UndefinedBehaviorSanitizer, the threading tests under ThreadSanitizer, and
# last the fuzzers of the host-state and preset-file readers for 60 s each.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc)

# The embedded factory bank must be what its designs generate.
python3 resources/presets/make_presets.py --check
# So must the window artwork be what its sources render.
bash resources/ui/render.sh --check

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$jobs"
ctest --test-dir build -j "$jobs" --output-on-failure

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_SANITIZE=address,undefined \
    -DQV_BUILD_PLUGIN=OFF -DQV_BUILD_BENCH=OFF
cmake --build build-asan -j "$jobs" --target QuaverraTests
# Leak checking on (nothing of ours or of the framework is left alive at exit, so no
# suppressions). The bank's loudness checks render minutes of audio and already ran above:
# they are left out here.
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 ASAN_OPTIONS=detect_leaks=1 \
    ctest --test-dir build-asan -j "$jobs" --output-on-failure -E 'Allocation|FactoryPresetLevels'

cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_SANITIZE=thread \
    -DQV_BUILD_PLUGIN=OFF -DQV_BUILD_BENCH=OFF
cmake --build build-tsan -j "$jobs" --target QuaverraTests
TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build-tsan --output-on-failure -R 'Threading'

bash scripts/fuzz.sh 60
