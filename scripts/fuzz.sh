#!/usr/bin/env bash
# Builds the libFuzzer targets of the host-state reader and the preset-file reader with clang,
# AddressSanitizer and UndefinedBehaviorSanitizer, and runs each from its committed seeds for
# the given number of seconds (default 60). Any crash, hang (an input running over 10 s), leak,
# memory blow-up or sanitizer report stops the run with a failure; the input is kept under
# build-fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"

cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DQV_FUZZ=ON
cmake --build build-fuzz -j "${QV_JOBS:-$(nproc)}"

mkdir -p build-fuzz/artifacts
for target in HostState:host-state PresetFile:preset-file; do
    name="${target%%:*}"
    seeds="tests/fuzz/corpus/${target##*:}"
    # New inputs go to a scratch folder first, so the committed seeds stay as they are.
    work="build-fuzz/corpus/${target##*:}"
    mkdir -p "$work"
    echo "Fuzzing the ${target##*:} reader for ${seconds} s"
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
        "build-fuzz/tests/fuzz/Quaverra${name}Fuzzer" "$work" "$seeds" \
        -dict=tests/fuzz/xml.dict -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -max_len=65536 -artifact_prefix="build-fuzz/artifacts/${target##*:}-" -print_final_stats=1
done
