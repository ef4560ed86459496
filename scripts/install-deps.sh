#!/usr/bin/env bash
# Installs what building and testing Quaverra needs on Debian 12, and the de_DE.UTF-8 locale that
# the comma-decimal tests run under. Only what is missing is installed: as root directly, as
# anyone else through sudo (which then asks for the password). With everything in place it
# changes nothing and needs no privileges.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config python3
    clang libclang-rt-14-dev
    juce-modules-source
    libgtest-dev libbenchmark-dev libebur128-dev
    libasound2-dev libfreetype-dev libfontconfig1-dev libx11-dev libxrandr-dev libxinerama-dev
    libxcursor-dev libxext-dev libgl1-mesa-dev
    libpng-dev libjpeg-dev zlib1g-dev
    librsvg2-bin fonts-dejavu-core
    xvfb xauth
    locales
)
test_locale=de_DE.UTF-8

missing=()
for package in "${packages[@]}"; do
    if [[ "$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null)" != "install ok installed" ]]; then
        missing+=("$package")
    fi
done
# `locale -a` lists it as de_DE.utf8.
need_locale=true
if locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
    need_locale=false
fi

wanted=("${missing[@]}")
[[ $need_locale == false ]] || wanted+=("locale $test_locale")
if [[ ${#wanted[@]} -eq 0 ]]; then
    exit 0
fi

if [[ $EUID -eq 0 ]]; then
    as_root=()
elif command -v sudo >/dev/null; then
    as_root=(sudo)
    echo "Installing through sudo what Quaverra's build needs and is missing: ${wanted[*]}"
else
    {
        echo "Quaverra's build needs what is not installed here: ${wanted[*]}"
        echo "Installing it needs root, and sudo is not installed. Run as root"
        echo "    bash $(cd "$(dirname "$0")" && pwd)/install-deps.sh"
        echo "(or install sudo and allow yourself to use it), then run this command again as yourself."
    } >&2
    exit 1
fi

if [[ ${#missing[@]} -gt 0 ]]; then
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
        apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
if [[ $need_locale == true ]]; then
    "${as_root[@]}" localedef -i de_DE -f UTF-8 "$test_locale"
fi
