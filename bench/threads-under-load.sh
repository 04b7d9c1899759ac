#!/usr/bin/env bash
# Wall seconds of whole runs on one thread, four and all cores (VOLDE_THREADS=1, 4 and
# unset), as they are with whatever else the machine is doing: the stocky modal bar of
# modal_bar.py (and single-threaded CalculiX on the same mesh where `ccx` is installed),
# the static 20 x 20 x 20 punched cube of cube_static.py, and the dynamic drivers on the
# stocky bar of newmark_bar.py: 100 Newmark steps and the same steps by modal
# superposition. The runs are taken in turn (every setting once a round, in an order
# that turns from round to round), so that a change in the other work weighs on all
# alike; each line gives the median, the fastest and the slowest of the rounds, the
# median of the one-minute load average read just before each run and the median
# processor seconds (user and system, all threads). The result files of one thread and
# of all cores are compared byte by byte (the factor, and so every result, is the same to
# the bit on any thread count).
# CalculiX is a yardstick here only; nothing in the product or in `make test` runs it.
#
# Usage: bench/threads-under-load.sh [volde executable] [rounds]
set -eu -o pipefail
here=$(cd "$(dirname "$0")" && pwd)
volde=$(realpath "${1:-$here/../build/release/volde}")
rounds=${2:-5}
scratch=$(mktemp -d "${TMPDIR:-/tmp}/volde_threads.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
have_ccx=0
command -v ccx >/dev/null && have_ccx=1

mkdir modal cube newmark msup ccx
(cd modal && python3 "$here/modal_bar.py" bar stocky)
(cd ccx && python3 "$here/modal_bar.py" bar stocky)
(cd cube && python3 "$here/cube_static.py" cube 20)
(cd newmark && python3 "$here/newmark_bar.py" bar stocky)
(cd msup && python3 "$here/newmark_bar.py" bar stocky modes && "$volde" bar >/dev/null 2>&1 &&
  python3 "$here/newmark_bar.py" bar stocky superposition) || { echo "the modes of the superposition case failed"; exit 1; }

settings=(1 4 all)
job() { case $1 in cube) echo cube ;; *) echo bar ;; esac; }
# run CASE SETTING: one run in the case's folder; appends "wall load cpu" to CASE.SETTING.
run() {
  local c=$1 t=$2 load
  cd "$scratch/$c"
  case $c in
    ccx) rm -f bar.dat bar.frd bar.sta bar.cvg ;;
    msup) rm -f bar_dr.bin bar_ep.bin ;;
    *) rm -f bar_vm.* bar_rs.bin bar_ep.bin bar_dr.bin cube_dr.bin cube_ep.bin ;;
  esac
  load=$(cut -d' ' -f1 /proc/loadavg)
  local TIMEFORMAT="%R %U %S" times
  times=$( { time case $t in
    ccx) env OMP_NUM_THREADS=1 CCX_NPROC_STIFFNESS=1 CCX_NPROC_EQUATION_SOLVER=1 ccx bar >/dev/null 2>&1 ;;
    all) env -u VOLDE_THREADS "$volde" "$(job "$c")" >/dev/null 2>&1 ;;
    *) env VOLDE_THREADS="$t" "$volde" "$(job "$c")" >/dev/null 2>&1 ;;
  esac; } 2>&1 ) || { echo "the run of the $c case ($t) failed: its time would mean nothing"; exit 1; }
  # wall seconds, load, processor seconds (user and system, all threads)
  echo "$times" | awk -v l="$load" '{ printf "%.3f %s %.3f\n", $1, l, $2 + $3 }' >>"$scratch/$c.$t"
  # keep the results of the last run of each setting for the comparison
  for f in ./*_dr.bin ./*_vm.bin; do [ -f "$f" ] && cp "$f" "$scratch/$c.$t.${f##*_}"; done
  cd "$scratch"
}
echo "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg) ($(nproc) cores), $rounds rounds"
for r in $(seq "$rounds"); do
  for c in modal cube newmark msup; do
    for k in 0 1 2; do  # the order of the settings turns each round: none always runs first
      run "$c" "${settings[(r + k) % 3]}"
    done
  done
  [ $have_ccx = 1 ] && run ccx ccx
done
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
stats() {  # median min max of the wall seconds, median load, median processor seconds
  local f=$1
  printf "%6.2f s  (%5.2f .. %5.2f)  load %5.2f  cpu %5.2f s" "$(cut -d' ' -f1 "$f" | median)" \
    "$(cut -d' ' -f1 "$f" | sort -n | head -1)" "$(cut -d' ' -f1 "$f" | sort -n | tail -1)" \
    "$(cut -d' ' -f2 "$f" | median)" "$(cut -d' ' -f3 "$f" | median)"
}
declare -A names=([modal]="modal bar, ten modes" [cube]="static cube 20^3" [newmark]="Newmark bar, 100 steps"
                  [msup]="modal superposition, 100 steps")
echo "median wall seconds (fastest .. slowest), median one-minute load average before the runs,"
echo "median processor seconds (user and system, all threads):"
for c in modal cube newmark msup; do
  for t in "${settings[@]}"; do
    [ "$t" = all ] && label="all cores" || label="$t thread$([ "$t" = 1 ] || echo s)"
    printf "  %-32s %-10s %s\n" "${names[$c]}" "$label" "$(stats "$scratch/$c.$t")"
  done
  same=NO
  for f in "$scratch/$c.1".*.bin; do
    [ -f "$f" ] || continue
    same=yes
    cmp -s "$f" "${f/.1./.all.}" || { same=NO; break; }
  done
  echo "    result files of 1 thread and all cores byte-identical: $same"
done
if [ $have_ccx = 1 ]; then
  printf "  %-32s %-10s %s\n" "CalculiX, modal bar" "1 thread" "$(stats "$scratch/ccx.ccx")"
  m1=$(cut -d' ' -f1 "$scratch/modal.1" | median)
  ma=$(cut -d' ' -f1 "$scratch/modal.all" | median)
  mc=$(cut -d' ' -f1 "$scratch/ccx.ccx" | median)
  echo "  modal bar against CalculiX (medians): $(awk -v a="$m1" -v c="$mc" 'BEGIN { printf "%.2f", a / c }') on one thread," \
       "$(awk -v a="$ma" -v c="$mc" 'BEGIN { printf "%.2f", a / c }') on all cores"
else
  echo "  (CalculiX not found: apt-get install -y calculix-ccx)"
fi
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
