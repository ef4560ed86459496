#!/usr/bin/env bash
# Runs the README's window snapshot command on the built plug-in at the smallest window size and
# checks what it leaves: eight pictures of the right size that differ from one another and are not
# blank, and its three resident memory figures. Exits 77 (skipped) without Xvfb.
#   bash tests/snapshot_e2e.sh build/tools/snapshot/.../qvsnapshot build/.../Quaverra.vst3
set -euo pipefail
tool=$1
plugin=$2
if ! command -v xvfb-run >/dev/null || ! command -v Xvfb >/dev/null; then
    echo "xvfb-run not installed: skipped"
    exit 77
fi

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
report=$(env -u DISPLAY QVSNAPSHOT="$tool" bash "$(dirname "$0")/../tools/snapshot/snapshot.sh" "$plugin" "$out" 400x300)
echo "$report"
[[ $(grep -c '^resident memory [0-9.]* MB ' <<<"$report") -eq 3 ]] || { echo "missing resident memory figures"; exit 1; }

python3 - "$out" <<'PY'
import hashlib, pathlib, struct, sys
out = pathlib.Path(sys.argv[1])
digests = set()
for page in range(1, 9):
    data = (out / f"page{page}_400x300.png").read_bytes()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", f"page {page}: not a PNG"
    assert struct.unpack(">II", data[16:24]) == (400, 300), f"page {page}: wrong size"
    # A blank or single-colour window compresses to a few hundred bytes; a drawn page to ~20 KB.
    assert len(data) > 8000, f"page {page}: {len(data)} bytes, blank?"
    digests.add(hashlib.sha256(data).hexdigest())
assert len(digests) == 8, "pages repeat: the page did not turn"
print("eight pages, 400 x 300, all different")
PY
