#!/usr/bin/env bash
# check-install.sh <build dir> <source dir> <install prefix>
# Installs the built program into a staging folder (DESTDIR over the configured prefix),
# moves the installed tree somewhere else, checks what was installed, then starts the
# installed program from another working folder with the build and source trees hidden and
# runs the demo, whose detection needs the face model.
set -euo pipefail

build="$(cd "$1" && pwd)"
source_dir="$(cd "$2" && pwd)"
prefix="$3"
work="$(mktemp -d /tmp/pardella-install.XXXXXX)"
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR="$work/stage" cmake --install "$build" >"$work/install.log" || { cat "$work/install.log"; fail "install"; }
[ -x "$work/stage$prefix/bin/pardella" ] || fail "no bin/pardella under DESTDIR$prefix"
mv "$work/stage$prefix" "$work/moved"
root="$work/moved"

entry="$root/share/applications/pardella.desktop"
[ -f "$entry" ] || fail "no desktop entry"
report="$(desktop-file-validate "$entry" 2>&1)" || fail "desktop-file-validate: $report"
if grep -Eq '(error|warning):' <<<"$report"; then fail "desktop-file-validate: $report"; fi
grep -qx 'Exec=pardella %U' "$entry" || fail "Exec line"

[ -f "$root/share/icons/hicolor/scalable/apps/pardella.svg" ] || fail "no scalable icon"
for size in 16 24 32 48 64 128 256 512; do
  png="$root/share/icons/hicolor/${size}x${size}/apps/pardella.png"
  [ -f "$png" ] || fail "no ${size}px icon"
  # PNG signature, then the IHDR chunk: width and height as 32-bit big-endian numbers.
  read -r w0 w1 w2 w3 h0 h1 h2 h3 < <(od -An -tu1 -j16 -N8 "$png")
  w=$(( (w0 << 24) | (w1 << 16) | (w2 << 8) | w3 )); h=$(( (h0 << 24) | (h1 << 16) | (h2 << 8) | h3 ))
  [ "$w" = "$size" ] && [ "$h" = "$size" ] || fail "${size}px icon is ${w}x${h}"
done
[ -f "$root/share/pardella/face_detection_back_256x256_barracuda.onnx" ] || fail "no face model"

# The run sees neither tree: an empty folder is mounted over each in a private mount
# namespace (as root directly, otherwise through a user namespace).
ns=(unshare --mount --propagation private)
[ "$(id -u)" -eq 0 ] || ns=(unshare --map-root-user --mount --propagation private)
hide=""
if "${ns[@]}" true 2>/dev/null; then
  hide="mount -t tmpfs hidden '$build' && mount -t tmpfs hidden '$source_dir' && "
else
  echo "note: no mount namespace here; the build and source trees stay visible" >&2
  ns=()
fi
# A sanitized build reads its leak suppressions from the source tree, which is hidden below:
# hand the run a copy.
if [[ "${LSAN_OPTIONS:-}" =~ suppressions=([^:]+) ]] && [ -f "${BASH_REMATCH[1]}" ]; then
  cp "${BASH_REMATCH[1]}" "$work/leaks.supp"
  export LSAN_OPTIONS="${LSAN_OPTIONS/${BASH_REMATCH[1]}/$work/leaks.supp}"
fi
mkdir -p "$work/elsewhere" "$work/home" "$work/runtime"
chmod 700 "$work/runtime"
code=0
"${ns[@]}" bash -c "${hide}cd '$work/elsewhere' && exec env -u PARDELLA_FACE_MODEL \
  HOME='$work/home' XDG_RUNTIME_DIR='$work/runtime' XDG_CONFIG_HOME='$work/home/.config' \
  QT_QPA_PLATFORM=offscreen timeout 300 '$root/bin/pardella' --render-demo '$work/demo'" || code=$?
[ "$code" -eq 0 ] || fail "installed program's demo ended with $code"
[ -f "$work/demo/report.json" ] || fail "no report.json"
echo "installed tree works from $root"
