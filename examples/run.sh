#!/usr/bin/env bash
# Runs intsplit on the steel example: links the generated atomic data from
# the build (build/atomdata) into examples/steel, runs the program there and
# shows what it prints and the result file uitvoer.
#   examples/run.sh [build-dir]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
atomdata="$build/atomdata"
program="$build/programs/intensity/intsplit"
example="$root/examples/steel"

if [ ! -f "$atomdata/emutable.dat" ] || [ ! -x "$program" ]; then
  echo "No generated atomic data or intsplit under $build: build first (./setup.sh)" >&2
  exit 1
fi

# Symbolic links, so that a rebuilt table is seen at once; the example's own
# inputs (spectrum.dat, data/) are never replaced.
for f in "$atomdata"/*; do
  target="$example/$(basename "$f")"
  if [ -e "$target" ] && [ ! -L "$target" ]; then continue; fi
  ln -sfn "$f" "$target"
done

cd "$example"
echo "== intsplit in examples/steel =="
"$program"
echo "== uitvoer =="
cat uitvoer
