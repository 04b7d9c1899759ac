#!/usr/bin/env bash
# Runs a family of reinforced-concrete structures to the end of their paths and prints for
# each how far it got: the wall seconds of its run on one thread, the last converged
# combination of the run's range, the iterations (all of them; the most one combination
# took, and which), the displacement there, the peak load and the last (against the peak),
# the key figure against its closed form where the structure has one (the shear of diagonal
# cracking, a sway mechanism, a section's moment), and the last words (a stopped run: what
# its stop says ended it; a run to its end: what its warnings say it left or passed).
#
#   bench/rc-family.sh [VOLDE [JOBS [FILTER]]]
#
# VOLDE the program (default build/release/volde), JOBS the runs at once (default 3; each
# on one thread), FILTER a pattern the names must hold. The family: the data files of the
# folder CASES (default /work/shared/cases/concrete, where it exists) and the plane beams,
# notched beams, deep beams, ties and shear wall, the layered-shell slab and vault of
# rc_family_models.py (other sizes, meshes, bar ratios and loadings; a shear beam without
# stirrups, a portal frame, a cyclic fibre column and a solid slab strip with embedded bars).
# Each run stops after TIMEOUT seconds (default 3600: "TIME"). KEEP=1 keeps the runs' folder
# (its name printed at the end).
# Run by hand or from `make bench`; not part of `make test`.
set -u -o pipefail
here=$(cd "$(dirname "$0")" && pwd)
volde=$(realpath "${1:-$here/../build/release/volde}") || exit 1
jobs=${2:-3}
filter=${3:-}
cases=${CASES:-/work/shared/cases/concrete}
limit=${TIMEOUT:-3600}
scratch=$(mktemp -d "${TMPDIR:-/tmp}/volde_rc_family.XXXXXX") || exit 1
[ -n "${KEEP:-}" ] || trap 'rm -rf "$scratch"' EXIT
trap 'exit 130' INT TERM

names=()
if [ -d "$cases" ]; then
  for f in "$cases"/*_gl.bin "$cases"/*_gl.bin.gz; do
    [ -e "$f" ] || continue
    name=$(basename "$f"); name=${name%.gz}; name=${name%_gl.bin}
    mkdir -p "$scratch/$name"
    case $f in *.gz) gunzip -c "$f" > "$scratch/$name/${name}_gl.bin" ;; *) cp "$f" "$scratch/$name/" ;; esac
    names+=("$name")
  done
else
  echo "(no folder $cases: the family runs without the case files)"
fi
for name in $(python3 "$here/rc_family_models.py" NAMES); do
  mkdir -p "$scratch/$name"
  python3 "$here/rc_family_models.py" "$name" "$scratch/$name" > /dev/null || exit 1
  names+=("$name")
done

run_one() {
  local name=$1 start=$SECONDS
  cd "$scratch/$name" || return
  # One SIGTERM, to the program alone: it ends after the combination in progress with its
  # report (a second signal would end it at once); killed 300 s later if still running.
  VOLDE_THREADS=1 timeout --foreground -k 300 "$limit" "$volde" "$name" > "$name.out" 2> "$name.err"
  local rc=$?
  echo "$rc $((SECONDS - start))" > "$name.rc"
}
export -f run_one
export scratch volde limit
printf '%s\n' "${names[@]}" | grep -e "$filter" | xargs -P "$jobs" -I{} bash -c 'run_one {}'

printf '%-30s %-6s %s\n' "structure" "time" "how far it got: combinations, iterations (all, most in one @ which), load"
for name in "${names[@]}"; do
  printf '%s\n' "$name" | grep -q -e "$filter" || continue
  read -r rc secs < "$scratch/$name/$name.rc"
  line=$(cd "$scratch/$name" && python3 "$here/rc_family_summary.py" "$name" 2>&1 | head -1)
  [ "$rc" = 124 ] && line="TIME ${line#* }"
  printf '%-30s %5ss %s\n' "$name" "$secs" "$line"
done
[ -z "${KEEP:-}" ] || echo "runs kept in $scratch"
