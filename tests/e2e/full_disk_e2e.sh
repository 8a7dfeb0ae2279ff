#!/usr/bin/env bash
# Saves onto a full disk, in the built viewer under its own X server: the
# sample volume as a RAW pair and a snapshot of the rendering, each over old
# files on a small file system that has no space left. Both saves must fail
# visibly (their message boxes appear, the console names the file and "No
# space left on device") and leave the old files byte for byte, with no
# temporary file behind. Needs root to mount the small file system; says
# SKIP and passes otherwise.
# Arguments: the viewer, the screen grabber, the run folder.
set -euo pipefail
# shellcheck source=xserver.sh
. "$(dirname "$0")/xserver.sh"
viewer=$(realpath "$1") grab=$(realpath "$2") run=$(realpath "$3")
here="$(cd "$(dirname "$0")" && pwd)"
work=$(mktemp -d)
full="$work/full"
mkdir "$full"
cleanup() {
  umount "$full" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
if [ "$(id -u)" -ne 0 ] || ! mount -t tmpfs -o size=512k tmpfs "$full" 2>/dev/null; then
  echo "SKIP: a small file system needs root and tmpfs mounts here"
  exit 0
fi
cp -r "$run"/. "$work"/
printf 'old header\n' > "$full/old.dat"
printf 'old voxels' > "$full/old.raw"
printf 'old picture' > "$full/old.png"
# Whatever space is left goes to a filler.
dd if=/dev/zero of="$full/filler" bs=4k 2>/dev/null || true
sha_before=$(cd "$full" && sha256sum old.dat old.raw old.png)

xrun 1280x1024x24 timeout 170 bash "$here/full_disk_inner.sh" "$work" "$viewer" "$grab" || {
  echo "---- viewer log ----"; cat "$work/viewer.log" 2>/dev/null || true
  cp "$work/failed.png" "${TMPDIR:-/tmp}/kestrava_full_disk_failed.png" 2>/dev/null &&
    echo "screenshot kept in ${TMPDIR:-/tmp}/kestrava_full_disk_failed.png"
  exit 1; }
sha_after=$(cd "$full" && sha256sum old.dat old.raw old.png)
[ "$sha_before" = "$sha_after" ] || { echo "an old file changed:"; echo "$sha_after"; exit 1; }
left=$(cd "$full" && ls -A | grep -vxE 'old\.(dat|raw|png)|filler' || true)
[ -z "$left" ] || { echo "left behind on the full disk: $left"; exit 1; }
echo "both saves failed visibly and kept the old files"
