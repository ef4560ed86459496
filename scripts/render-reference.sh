#!/usr/bin/env bash
# Renders the reference audio that tests/ReferenceRenderTest.cpp compares against: every factory
# preset, the defaults and the all-modules sweep, on noise and drums, at 44.1 and 96 kHz, as
# raw float files. The renders come from a clean checkout of the given commit (default: 1065272,
# the sound of the factory bank as retuned, before the faster module formulas, and the first
# commit whose test also renders each module on its own).
#
#   bash scripts/render-reference.sh [commit] [output folder, default /tmp/qv-reference]
#   QV_REFERENCE_DIR=/tmp/qv-reference build/tests/QuaverraTests --gtest_filter='ReferenceRender.Matches*'
set -euo pipefail

repo=$(git -C "$(dirname "$0")/.." rev-parse --show-toplevel)
commit=${1:-1065272}
out=${2:-/tmp/qv-reference}
src=$(mktemp -d /tmp/qv-reference-src.XXXXXX)

cleanup() { git -C "$repo" worktree remove --force "$src" >/dev/null 2>&1 || rm -rf "$src"; }
trap cleanup EXIT

git -C "$repo" worktree add --detach "$src" "$commit" >/dev/null
cmake -S "$src" -B "$src/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQV_BUILD_PLUGIN=OFF -DQV_BUILD_BENCH=OFF \
    -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache >/dev/null
CCACHE_BASEDIR="$src" cmake --build "$src/build" -j 4 --target QuaverraTests >/dev/null

mkdir -p "$out"
QV_REFERENCE_WRITE="$out" "$src/build/tests/QuaverraTests" --gtest_filter='ReferenceRender.WritesRenders'
echo "reference renders of $commit in $out"
