#!/usr/bin/env bash
# Time and peak memory of volde (one thread, the direct factor it chooses) against the
# number of equations: the punched cube of cube_static.py (compact, three-dimensional)
# and the clamped plate of plate_static.py (flat), one run at a time, with the exponents
# p of time ~ n^p and memory ~ n^p fitted by least squares on the logarithms.
# A machine with other work on it slows the runs unevenly: the load average is printed.
#
# Usage: bench/scaling-table.sh [volde executable] [cube sizes] [plate sizes]
#        (defaults: build/release/volde, "30 40 50 60", "82 130 184 258"; the plate of 258
#        has about 1,000,000 equations, the cube of 60 about 680,000)
set -u -o pipefail
here=$(cd "$(dirname "$0")" && pwd)
volde=$(realpath "${1:-$here/../build/release/volde}") || exit 1
cubes=${2:-30 40 50 60}
plates=${3:-82 130 184 258}
command -v /usr/bin/time >/dev/null || { echo "/usr/bin/time not found: apt-get install -y time"; exit 1; }
scratch=$(mktemp -d "${TMPDIR:-/tmp}/volde_scaling.XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT
trap 'exit 130' INT TERM
echo "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg) ($(nproc) cores, $(free -g | awk '/Mem:/ { print $7 }') GB available)"
table() {  # model writer sizes
  local model=$1 writer=$2 sizes=$3 rows=""
  printf '%-6s %6s %10s %9s %9s  %s\n' "$model" size equations seconds MB factor
  for n in $sizes; do
    local d="$scratch/$model$n"
    mkdir -p "$d"
    (cd "$d" && python3 "$here/$writer" job "$n" > /dev/null &&
      printf '<OUTPUT_CONTROL>\nPRINT_GAUSS_ELIM_INFO = _Y ;\n</OUTPUT_CONTROL>\n' > job_ctrl.dat &&
      VOLDE_THREADS=1 /usr/bin/time -f "%e %M" -o time.txt "$volde" job > run.out 2> run.err)
    local status=$? t m eq factor
    read -r t m < "$d/time.txt"
    eq=$(grep -m1 -oE "\(KFF\) = [0-9]+|Sparse factorisation of KFF: [0-9]+" "$d/run.out" | grep -oE "[0-9]+$")
    if grep -q "^Sparse factorisation" "$d/run.out"; then factor=sparse; else factor=profile; fi
    if [ $status -ne 0 ]; then
      printf '%-6s %6s %10s %9s %9s  %s\n' "" "$n" "${eq:--}" "-" "-" "stopped: $(grep -v '^$' "$d/run.err" | sed -n 2p)"
    else
      printf '%-6s %6s %10s %9s %9.0f  %s\n' "" "$n" "$eq" "$t" "$(awk -v m="$m" 'BEGIN { print m / 1024 }')" "$factor"
      rows="$rows$eq $t $m\n"
    fi
    rm -rf "$d"
  done
  printf "$rows" | awk 'NF == 3 { x = log($1); k++; sx += x; sxx += x * x
                                    yt = log($2); st += yt; sxt += x * yt; ym = log($3); sm += ym; sxm += x * ym }
    END { if (k < 2) exit; d = k * sxx - sx * sx
          printf "       fitted exponents: time n^%.2f, memory n^%.2f\n", (k * sxt - sx * st) / d, (k * sxm - sx * sm) / d }'
}
table cube cube_static.py "$cubes"
table plate plate_static.py "$plates"
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
