#!/usr/bin/env bash
# Drives the preset dialogs and the manual link end to end on a virtual X display: once with
# stand-ins for zenity and xdg-open first on PATH (they record what they are asked and answer
# with a chosen path), once with the dialog shown where no desktop dialog is installed. That run
# keeps the stand-ins on PATH too, so it is the same on every machine: the tests ask for that
# dialog themselves, and a call that reached the stand-in zenity would be cancelled.
# Exits 77 (skipped) without Xvfb.
#   bash tests/dialogs_e2e.sh build/tests/QuaverraTests
set -euo pipefail
tests=$1
if ! command -v xvfb-run >/dev/null || ! command -v Xvfb >/dev/null; then
    echo "xvfb-run not installed: skipped"
    exit 77
fi

fake=$(mktemp -d)
trap 'rm -rf "$fake"' EXIT
cat >"$fake/zenity" <<'SH'
#!/bin/sh
{ echo zenity; echo "cwd=$(pwd)"; for a in "$@"; do echo "$a"; done; } >>"$QV_FAKE_LOG"
answer=$(cat "$QV_FAKE_ANSWER")
[ -n "$answer" ] || { sleep 2; exit 1; }
echo "$answer"
SH
cat >"$fake/xdg-open" <<'SH'
#!/bin/sh
echo "url=$1" >>"$QV_FAKE_LOG"
SH
chmod +x "$fake/zenity" "$fake/xdg-open"

# A bare virtual display has no window manager, so the atoms JUCE only looks up are missing and
# a window would be given a property named by atom 0 (an X error). They are created first, on a
# server that keeps them (-noreset) after that client leaves.
cat >"$fake/atoms.py" <<'PY'
import ctypes
x11 = ctypes.CDLL("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
display = x11.XOpenDisplay(None)
for name in ("WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE", "WM_STATE",
             "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN", "_NET_WM_WINDOW_TYPE_NORMAL",
             "_NET_WM_ALLOWED_ACTIONS", "_MOTIF_WM_HINTS"):
    x11.XInternAtom(display, name.encode(), 0)
x11.XCloseDisplay(display)
PY

run() {
    local out status=0
    out=$(xvfb-run -a -s "-noreset -screen 0 1280x1024x24" \
        sh -c 'python3 "$0" && exec env "$@"' "$fake/atoms.py" "$@" "$tests" --gtest_filter='DialogsEndToEnd.*' 2>&1) ||
        status=$?
    echo "$out" | grep -E '^\[ *(RUN|OK|FAILED|SKIPPED|PASSED) *\]|Failure|Expected|Which is|Value of' || true
    return $status
}
run QV_DIALOG_E2E=native QV_FAKE_LOG="$fake/log" QV_FAKE_ANSWER="$fake/answer" PATH="$fake:$PATH"
rm -f "$fake/log" "$fake/answer"
run QV_DIALOG_E2E=framework QV_FAKE_LOG="$fake/log" QV_FAKE_ANSWER="$fake/answer" PATH="$fake:$PATH"
