#!/usr/bin/env bash
# The counts of negative pivots of the two direct factors on structures of the RC family
# (rc_family_models.py): each structure run once through the profile and once through the
# sparse factor (VOLDE_DIRECT_SOLVER), one thread each, for at most SECONDS seconds; the
# counts each factorisation printed (every Newton factorisation and every stability check,
# under PRINT_GAUSS_ELIM_INFO) are compared, factorisation by factorisation, as long as
# the two runs go the same way: up to the first residual norm that differs by more than
# 1e-6 of its size (norms below 1e-6 of the largest of the runs, converged ones, left
# aside). Where points of a uniform stress field reach their strength together,
# the rounding of either factor decides which of them crack first and the paths part
# there; the combination where they parted is printed, with the combinations each
# converged and the largest relative difference of the displacements of the combinations
# both converged.
#
#   bench/rc-family-pivots.sh [VOLDE [SECONDS [NAME ...]]]
#
# Run by hand; not part of `make test`.
set -u -o pipefail
here=$(cd "$(dirname "$0")" && pwd)
volde=$(realpath "${1:-$here/../build/release/volde}") || exit 1
limit=${2:-300}
shift $(($# > 2 ? 2 : $#))
names=("$@")
[ ${#names[@]} -gt 0 ] || names=(notched_D50_h2.5 tie_600x100_h20_rho1 beam_800x160_h20_rho0.3 slab_2400_t180_rho0.4_patch300)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/volde_pivots.XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT
trap 'exit 130' INT TERM
echo "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-32s %-9s %-9s %-20s %-7s %-7s %s\n' structure "comb prof" "comb spar" "factorisations" "counts" "parted" "largest displacement difference"
for name in "${names[@]}"; do
  for solver in profile sparse; do
    d="$scratch/$name/$solver"
    mkdir -p "$d"
    python3 "$here/rc_family_models.py" "$name" "$d" > /dev/null || exit 1
    printf "<OUTPUT_CONTROL>\nPRINT_GAUSS_ELIM_INFO = _Y ;\n</OUTPUT_CONTROL>\n" > "$d/${name}_ctrl.dat"
    (cd "$d" && VOLDE_THREADS=1 VOLDE_DIRECT_SOLVER=$solver timeout "$limit" "$volde" "$name" > out.txt 2> err.txt)
    grep -E "^Negative pivots|^Stability check|^## Combination number|^Residual norm" "$d/out.txt" | sed 's/ (.* factor)//' > "$d/counts.txt"
  done
  p="$scratch/$name/profile" s="$scratch/$name/sparse"
  cp=$(cat "$p/${name}_lcc.aux" 2>/dev/null | grep -o '[0-9]\+' | head -1)
  cs=$(cat "$s/${name}_lcc.aux" 2>/dev/null | grep -o '[0-9]\+' | head -1)
  read -r n negatives same parted < <(python3 - "$p/counts.txt" "$s/counts.txt" <<'EOF'
import sys
a, b = (open(f).read().split("\n") for f in sys.argv[1:3])
factorisations = negatives = 0
same, parted, comb = "equal", "-", 0
largest = max([abs(float(x.split()[-1])) for x in a + b if x.startswith("Residual norm")] + [0.0])
for x, y in zip(a, b):
    if x.startswith("## Combination"):
        comb = int(x.split()[-1])
    if x.startswith("Residual norm") and y.startswith("Residual norm"):
        u, v = float(x.split()[-1]), float(y.split()[-1])
        if abs(u - v) > 1e-6 * max(abs(u), abs(v)) and max(abs(u), abs(v)) > 1e-6 * largest:
            parted = str(comb)
            break
        continue
    if x.split(":")[0] != y.split(":")[0]:
        parted = str(comb)
        break
    if x.startswith("Negative pivots") or x.startswith("Stability check"):
        factorisations += 1
        negatives += int(x.split()[-1] if x.startswith("Negative") else x.split()[-3])
        if x != y:
            same = "DIFFER"
print(factorisations, negatives, same, parted)
EOF
)
  diff=$(python3 - "$here/../docs/volde_results.py" "$p" "$s" "$name" <<'EOF'
import subprocess, sys
def records(d):
    # The displacements of each record of <job>_dr.bin, as the result printer lists them.
    out = subprocess.run([sys.executable, sys.argv[1], sys.argv[4]], cwd=d, capture_output=True, text=True).stdout
    recs = []
    for line in out.splitlines():
        w = line.split()
        if line.startswith(sys.argv[4] + "_dr.bin record"):
            recs.append([])
        elif recs and len(w) >= 3 and w[1] in ("u1", "u2", "u3", "r1", "r2", "r3"):
            recs[-1].append(float(w[2]))
    return recs
a, b = records(sys.argv[2]), records(sys.argv[3])
k = min(len(a), len(b))
worst = 0.0
for ra, rb in zip(a[:k], b[:k]):
    scale = max(abs(x) for x in ra) or 1.0
    worst = max(worst, max(abs(x - y) for x, y in zip(ra, rb)) / scale)
print(f"{worst:.2e} over {k} records")
EOF
)
  printf '%-32s %-9s %-9s %-20s %-7s %-7s %s\n' "$name" "${cp:-0}" "${cs:-0}" "$n ($negatives neg.)" "$same" "$parted" "$diff"
done
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
