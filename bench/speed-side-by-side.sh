#!/usr/bin/env bash
# The production-size models of the speed cases (shell and solid, static and ten modes)
# and the punched cube of cube_static.py at 30, 40 and 50 elements a side, run by volde
# and by the established program CalculiX (`ccx`, Debian package calculix-ccx) on one
# thread each, one run at a time: wall seconds and peak resident memory of each
# (/usr/bin/time), their ratios (volde / CalculiX), and the direct factor volde chose.
# The ratios the issue of the sparse factor asks for: time at most 0.5, memory at most
# 1.2. A machine with other work on it slows both, unevenly: the load average is printed
# at the start and at the end, and only a quiet machine gives figures to quote.
# CalculiX is a yardstick here only; nothing in the product or in `make test` runs it.
#
# Usage: bench/speed-side-by-side.sh [volde executable] [speed cases folder] [cube sizes...]
#        (defaults: build/release/volde, /work/shared/cases/speed, 30 40 50)
set -u -o pipefail
here=$(cd "$(dirname "$0")" && pwd)
volde=$(realpath "${1:-$here/../build/release/volde}") || exit 1
cases=${2:-/work/shared/cases/speed}
shift $(($# > 2 ? 2 : $#))
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(30 40 50)
command -v ccx >/dev/null || { echo "ccx not found: apt-get install -y calculix-ccx"; exit 1; }
command -v /usr/bin/time >/dev/null || { echo "/usr/bin/time not found: apt-get install -y time"; exit 1; }
scratch=$(mktemp -d "${TMPDIR:-/tmp}/volde_speed.XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT
trap 'exit 130' INT TERM

# "seconds kilobytes" of one run of "$@" in the current folder; "- -" when it failed.
measure() {
  if /usr/bin/time -f "%e %M" -o time.txt "$@" > run.out 2> run.err; then cat time.txt; else echo "- -"; fi
}

echo "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg) ($(nproc) cores)"
printf '%-14s %9s %9s %9s %6s %9s %9s %6s  %s\n' model equations "volde s" "ccx s" ratio "volde MB" "ccx MB" ratio factor
row() {  # name dir
  local name=$1 d=$2 vt vm ct cm eq factor
  cd "$d" || return
  printf '<OUTPUT_CONTROL>\nPRINT_GAUSS_ELIM_INFO = _Y ;\n</OUTPUT_CONTROL>\n' > job_ctrl.dat
  read -r vt vm < <(measure env VOLDE_THREADS=1 "$volde" job)
  eq=$(grep -m1 -oE "N. of rows in the nonconstant width semi-banded matrix \(KFF\) = [0-9]+|Sparse factorisation of KFF: [0-9]+" run.out | grep -oE "[0-9]+$")
  if grep -qE "^Sparse factorisation|: sparse factor of" run.out; then factor=sparse; else factor=profile; fi
  [ -z "$eq" ] && eq=$(grep -m1 -oE "factor of [0-9]+ equations" run.out | grep -oE "[0-9]+")
  read -r ct cm < <(measure env OMP_NUM_THREADS=1 CCX_NPROC_EQUATION_SOLVER=1 CCX_NPROC_STIFFNESS=1 ccx c)
  awk -v n="$name" -v e="${eq:--}" -v vt="$vt" -v ct="$ct" -v vm="$vm" -v cm="$cm" -v f="$factor" 'BEGIN {
    tr = (vt == "-" || ct == "-") ? "-" : sprintf("%.2f", vt / ct)
    mr = (vm == "-" || cm == "-") ? "-" : sprintf("%.2f", vm / cm)
    printf "%-14s %9s %9s %9s %6s %9s %9s %6s  %s\n", n, e, vt, ct, tr, (vm == "-" ? "-" : sprintf("%.0f", vm / 1024)),
           (cm == "-" ? "-" : sprintf("%.0f", cm / 1024)), mr, f }'
  cd "$scratch" || return
}
for name in shell_static shell_modal solid_static solid_modal; do
  d="$scratch/$name"
  mkdir -p "$d"
  if [ ! -f "$cases/${name}_gl.bin.gz" ]; then echo "$name: not in $cases"; continue; fi
  gunzip -c "$cases/${name}_gl.bin.gz" > "$d/job_gl.bin"
  gunzip -c "$cases/${name}_ccx.inp.gz" > "$d/c.inp"
  row "$name" "$d"
  rm -rf "$d"
done
for n in "${sizes[@]}"; do
  d="$scratch/cube$n"
  mkdir -p "$d"
  (cd "$d" && python3 "$here/cube_static.py" job "$n" > /dev/null && python3 "$here/cube_static.py" c "$n" ccx)
  row "cube $n" "$d"
  rm -rf "$d"
done
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
