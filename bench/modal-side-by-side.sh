#!/usr/bin/env bash
# The modal cases of modal_bar.py (ten modes of a 15 552-equation solid cantilever, its
# points numbered along the bar: the slender 288 x 2 x 5 and the stocky 64 x 8 x 8 bar)
# run as whole jobs by volde on one thread, four and all cores (VOLDE_THREADS) and by the
# established program CalculiX (`ccx`, Debian package calculix-ccx) on one thread on the
# same mesh: the best wall seconds of a few runs each, taken in turn so that the other
# work on the machine weighs on all alike, the ratio to CalculiX and the first three
# frequencies of each; then the Newmark run of newmark_bar.py on the stocky bar on one,
# four and all cores. The load average at the start and the end is printed: on a busy
# machine all cores must not be slower than one.
# CalculiX is a yardstick here only; nothing in the product or in `make test` runs it.
#
# Usage: bench/modal-side-by-side.sh [volde executable] [runs]
set -eu -o pipefail
here=$(cd "$(dirname "$0")" && pwd)
volde=$(realpath "${1:-$here/../build/release/volde}")
runs=${2:-5}
command -v ccx >/dev/null || { echo "ccx not found: apt-get install -y calculix-ccx"; exit 1; }
scratch=$(mktemp -d "${TMPDIR:-/tmp}/volde_modal.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
cores=$(nproc)
seconds() {  # wall seconds of one run of "$@" (the result files of its program removed before)
  case "$*" in
    *ccx*) rm -f "${*: -1}.dat" ./*.frd ./*.sta ./*.cvg ;;
    *) rm -f ./*_vm.* ./*_rs.bin ./*_ep.bin ./*_dr.bin ;;
  esac
  local s e
  s=$(date +%s.%N); "$@" >/dev/null 2>&1; e=$(date +%s.%N)
  awk -v s="$s" -v e="$e" 'BEGIN { printf "%.3f", e - s }'
}
best() { awk -v a="$1" -v b="$2" 'BEGIN { print (a == "" || b < a) ? b : a }'; }
echo "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg) ($cores cores)"
for section in slender stocky; do
  python3 "$here/modal_bar.py" "$section" "$section"
  t1="" t4="" tn="" tc=""
  for _ in $(seq "$runs"); do
    t1=$(best "$t1" "$(seconds env VOLDE_THREADS=1 "$volde" "$section")")
    t4=$(best "$t4" "$(seconds env VOLDE_THREADS=4 "$volde" "$section")")
    tn=$(best "$tn" "$(seconds env -u VOLDE_THREADS "$volde" "$section")")
    tc=$(best "$tc" "$(seconds env OMP_NUM_THREADS=1 CCX_NPROC_STIFFNESS=1 CCX_NPROC_EQUATION_SOLVER=1 ccx "$section")")
  done
  echo "$section bar, ten modes: volde 1 thread $t1 s, 4 threads $t4 s, all $tn s; CalculiX 1 thread $tc s:" \
       "ratio $(awk -v a="$t1" -v b="$tc" 'BEGIN { printf "%.2f", a / b }') on one thread," \
       "$(awk -v a="$tn" -v b="$tc" 'BEGIN { printf "%.2f", a / b }') on all (best of $runs runs each)"
  echo "  first frequencies (Hz), volde:"
  awk '/<SELECTED_VIBRATION_MODES>/ { on = 1 } on && $1 ~ /^[123]$/ && NF >= 6 { print "    " $1, $4 }' "${section}_vm.dat"
  echo "  CalculiX:"
  awk '/E I G E N V A L U E   O U T P U T/ { on = 1 } on && $1 ~ /^[123]$/ && NF == 5 { print "    " $1, $4 }' "$section.dat"
done
python3 "$here/newmark_bar.py" newmark stocky
t1="" t4="" tn=""
for _ in $(seq "$runs"); do
  t1=$(best "$t1" "$(seconds env VOLDE_THREADS=1 "$volde" newmark)")
  t4=$(best "$t4" "$(seconds env VOLDE_THREADS=4 "$volde" newmark)")
  tn=$(best "$tn" "$(seconds env -u VOLDE_THREADS "$volde" newmark)")
done
echo "stocky bar, 100 Newmark steps: volde 1 thread $t1 s, 4 threads $t4 s, all $tn s (best of $runs runs each)"
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
