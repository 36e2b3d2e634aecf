#!/usr/bin/env bash
# Runs a program on a bundled example: links the generated atomic data from
# the build (build/atomdata) into the example directory, runs the program
# there and shows what it prints and writes.
#   examples/run.sh [steel|intscat|massabs|calib|intlayer|alphaconc|alphathick|alphafit|rxifit] [build-dir]
#     steel    intsplit on examples/steel (the default)
#     intscat  intscat on examples/steel (XRF_THREADS sets its threads)
#     massabs  massabs on examples/steel, answering its dialogue for the brass
#              sample at the Cu ka line
#     calib    calslope and caltrace on examples/calib (their per-point trace
#              is long: only its last lines are shown)
#     intlayer intlayer on examples/intlayer, zinc-coated steel
#     alphaconc  alphaconc on examples/alphaconc
#     alphathick alphathick on examples/alphathick
#     alphafit   alphafit on examples/alphafit
#     rxifit   rxifit on examples/rxifit to its end (its second fit, with the
#              scatter terms, takes a few minutes), then the last
#              quadratic-fit summary of its log data/converge.dat
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
job="${1:-steel}"
build="$(cd "${2:-$root/build}" && pwd)"
atomdata="$build/atomdata"

if [ ! -f "$atomdata/emutable.dat" ]; then
  echo "No generated atomic data under $build: build first (./setup.sh)" >&2
  exit 1
fi

# Symbolic links, so that a rebuilt table is seen at once; the example's own
# inputs (spectrum.dat, data/) are never replaced.
link_tables() {
  for f in "$atomdata"/*; do
    target="$1/$(basename "$f")"
    if [ -e "$target" ] && [ ! -L "$target" ]; then continue; fi
    ln -sfn "$f" "$target"
  done
}

case "$job" in
  steel)
    link_tables "$root/examples/steel"
    cd "$root/examples/steel"
    echo "== intsplit in examples/steel =="
    "$build/programs/intensity/intsplit"
    echo "== uitvoer =="
    cat uitvoer
    ;;
  intscat)
    link_tables "$root/examples/steel"
    cd "$root/examples/steel"
    echo "== intscat in examples/steel =="
    "$build/programs/intensity/intscat"
    echo "== uitvoer =="
    cat uitvoer
    ;;
  massabs)
    link_tables "$root/examples/steel"
    cd "$root/examples/steel"
    echo "== massabs in examples/steel: brass.dat, characteristic line Cu ka =="
    printf 'brass.dat\nC\nCu\nka\n' | "$build/programs/massabs/massabs"
    ;;
  calib)
    link_tables "$root/examples/calib"
    cd "$root/examples/calib"
    for p in calslope caltrace; do
      echo "== $p in examples/calib (last lines of its trace) =="
      "$build/programs/calib/$p" | tail -n 4
      echo "== data/calibres.dat =="
      cat data/calibres.dat
      echo "== data/stdevcal.dat =="
      cat data/stdevcal.dat
    done
    ;;
  intlayer)
    link_tables "$root/examples/intlayer"
    cd "$root/examples/intlayer"
    echo "== intlayer in examples/intlayer =="
    "$build/programs/intensity/intlayer"
    echo "== uitvoer =="
    cat uitvoer
    ;;
  alphaconc|alphathick|alphafit)
    link_tables "$root/examples/$job"
    cd "$root/examples/$job"
    echo "== $job in examples/$job =="
    "$build/programs/alpha/$job"
    ;;
  rxifit)
    link_tables "$root/examples/rxifit"
    cd "$root/examples/rxifit"
    echo "== rxifit in examples/rxifit =="
    "$build/programs/rxifit/rxifit"
    echo "== data/converge.dat (the last quadratic fit) =="
    grep -A 16 'summary of results of quadratic fit' data/converge.dat | tail -n 16
    ;;
  *)
    echo "usage: examples/run.sh [steel|intscat|massabs|calib|intlayer|alphaconc|alphathick|alphafit|rxifit] [build-dir]" >&2
    exit 2
    ;;
esac
