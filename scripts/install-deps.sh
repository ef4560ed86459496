#!/usr/bin/env bash
# Installs what building Quaverra needs on Debian 12 (run as root).
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends \
    build-essential cmake ninja-build pkg-config python3 \
    clang libclang-rt-14-dev \
    juce-modules-source \
    libgtest-dev libbenchmark-dev libebur128-dev \
    libasound2-dev libfreetype-dev libfontconfig1-dev libx11-dev libxrandr-dev libxinerama-dev \
    libxcursor-dev libxext-dev libgl1-mesa-dev \
    libpng-dev libjpeg-dev zlib1g-dev \
    librsvg2-bin fonts-dejavu-core \
    xvfb xauth >/dev/null
