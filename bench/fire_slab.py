#!/usr/bin/env python3
"""A simply supported concrete slab strip in a standard fire: the sag at 90 minutes for
several numbers of combinations against beam theory.

Span 4 m, 200 mm deep, 100 mm wide (free sides): NX x NZ 20-node hexahedra of the pattern
_NLMM111 + _NLMM175 (E20 30 GPa, nu 0.2, alpha 1e-5, the modulus law only; f_t 3e9, so
nothing cracks), on the full 3 x 3 x 3 rule, pinned at the bottom edge of one end and on
rollers at the other. The temperatures come from a thermal run of the program: a column
of NZ 20-node thermal hexahedra on the same levels, Eurocode concrete (_NLMM451, rho 2300,
moisture 1.5 %), heated on its bottom face from 20 degrees by the ISO 834 fire
(convection 25 W/m2K, emissivity 0.7) and cooled on its top by convection (9 W/m2K) to
20 degrees, in steps of 30 s. The stress run (_TRANSIENT) takes the temperatures of the
times 90 k / n minutes, k = 1..n, as its n combinations.

Beam theory on the run's own temperatures: the curvature of a strip whose modulus follows
the temperature, kappa = int E alpha dT (z - zc) dz / int E (z - zc)^2 dz (zc the centroid
of E), each node level's temperature spread through its element quadratically as the
elements do; the sag kappa L^2 / 8.

    python3 bench/fire_slab.py VOLDE WORKDIR [NZ] [combinations ...]
        (NZ 10 and combinations 1 3 9 18 20 by default)
"""
import math
import os
import struct
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "docs"))
import volde_writer as vw  # noqa: E402

SOLID_HEXA, SOLID_HEXA_THERMAL = 24, 25
NLMM111, NLMM175, NLMM_PATT, NLMM451 = 11, 26, 45, 42
SPAN, DEPTH, WIDTH, NX = 4.0, 0.2, 0.1, 40
E20, NU, ALPHA = 30e9, 0.2, 1e-5
STEP, MINUTES = 30.0, 90


def fire(t):
    """ISO 834 gas temperature at t seconds."""
    return 20.0 + 345.0 * math.log10(8.0 * t / 60.0 + 1.0)


def modulus(T):
    """The modulus law of _NLMM175."""
    if T <= 150.0:
        return E20
    if T <= 700.0:
        return max((700.0 - T) / 550.0, 1e-6) * E20
    return 1e-6 * E20


def grid(m, nx, ny, nz, lx, ly, lz):
    """The points of a grid of 20-node hexahedra and their node lists, s1 along x1, s3 along x3."""
    at = {}
    for k in range(2 * nz + 1):
        for j in range(2 * ny + 1):
            for i in range(2 * nx + 1):
                if (i % 2) + (j % 2) + (k % 2) <= 1:
                    at[i, j, k] = m.point(lx * i / (2 * nx), ly * j / (2 * ny), lz * k / (2 * nz))
    face = [(0, 0), (1, 0), (2, 0), (2, 1), (2, 2), (1, 2), (0, 2), (0, 1)]
    middle = [(0, 0), (2, 0), (2, 2), (0, 2)]
    elems = []
    for ez in range(nz):
        for ey in range(ny):
            for ex in range(nx):
                i0, j0, k0 = 2 * ex, 2 * ey, 2 * ez
                nodes = [at[i0 + a, j0 + b, k0] for a, b in face]
                nodes += [at[i0 + a, j0 + b, k0 + 1] for a, b in middle]
                nodes += [at[i0 + a, j0 + b, k0 + 2] for a, b in face]
                elems.append(((ex, ey, ez), nodes))
                m.element(nodes)
    return at, elems


def run(volde, work, job, model):
    model.write(os.path.join(work, job))
    r = subprocess.run([volde, job], cwd=work, capture_output=True, text=True)
    if r.returncode != 0:
        sys.exit("%s failed (%d):\n%s" % (job, r.returncode, r.stderr[-3000:]))
    reader = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "docs", "volde_results.py")
    return subprocess.run([sys.executable, reader, job], cwd=work, capture_output=True, text=True).stdout


def records(text, suffix):
    """Per record of the file <job><suffix>: {(point, name): value}."""
    out, cur = [], None
    for line in text.splitlines():
        w = line.split()
        if len(w) == 3 and w[1] == "record":  # the files' records follow one another
            cur = {} if w[0].endswith(suffix) else None
            if cur is not None:
                out.append(cur)
        elif cur is not None and len(w) >= 3 and w[0].isdigit():
            cur[int(w[0]), w[1]] = float(w[2])
    return out


def thermal(volde, work, nz):
    """Temperature of each node level 0..2 nz at the end of every 30 s step."""
    m = vw.Model("fire column")
    m.main.update({"ANALYSIS_TYPE": 6, "MATERIALLY_NONLINEAR_PROBLEM": 1, "THETA": 1.0, "THERMAL_STEPPING_METHOD": 2,
                   "CONVERGENCE_CRITERION": 2, "TOLERANCE_IN_EACH_COMBINATION": 1e-9,
                   "MAXIMUM_NUMBER_OF_ITERATIONS_IN_EACH_COMBINATION": 30})
    m.record("<NLMM451>", vw.record("fire", "iddididd", 2, 2300.0, 2300.0, 2, 1.0, 2, 900.0, 1.5))
    at, elems = grid(m, 1, 1, nz, WIDTH, WIDTH, DEPTH)
    m.element_property(1, len(elems), SOLID_HEXA_THERMAL, NLMM451, 1, 0, 0)
    for p in at.values():
        m.record("<THERMAL_TRANSIENT_INITIAL_CONDITIONS>", vw.record(None, "id", p, 20.0))
    bottom, top = 1, nz
    m.record("<SURFACE_CONVECTION_HEAT_TRANSFER>", struct.pack("<5i2B", 0, 0, 0, bottom, 1, 1, 0) + vw.record(None, "D", [25.0]))
    m.record("<SURFACE_RADIATION_HEAT_TRANSFER>",
             struct.pack("<5i2B", 0, 0, 0, bottom, 1, 1, 0) + vw.record(None, "Dd", [0.7], 5.670374419e-8))
    m.record("<SURFACE_CONVECTION_HEAT_TRANSFER>", struct.pack("<5i2B", 0, 0, 0, top, 6, 1, 0) + vw.record(None, "D", [9.0]))
    gas = m.load_case("fire")
    gas.record("<SURFACE_FLUID_TEMPERATURE>", vw.record(None, "iiiiD", bottom, 1, 1, 1, [1.0]))
    air = m.load_case("air")
    air.record("<SURFACE_FLUID_TEMPERATURE>", vw.record(None, "iiiiD", top, 6, 2, 0, [20.0]))
    steps = int(MINUTES * 60 / STEP)
    for s in range(1, steps + 1):
        m.combination("%g s" % (s * STEP), [(1, fire(s * STEP)), (2, 1.0)], STEP)
    recs = records(run(volde, work, "fire_column", m), "_tq.bin")
    if len(recs) != steps:
        sys.exit("thermal run: %d records of %d" % (len(recs), steps))
    levels = []
    for r in recs:
        sums = [0.0] * (2 * nz + 1)
        counts = [0] * (2 * nz + 1)
        for (i, j, k), p in at.items():
            sums[k] += r[p, "T"]
            counts[k] += 1
        levels.append([s / c for s, c in zip(sums, counts)])
    return levels


def beam_sag(T, nz):
    """Sag of beam theory at the level temperatures T[0..2 nz], quadratic in each element."""
    h = DEPTH / nz
    zs, es, ts = [], [], []
    per = 400
    for e in range(nz):
        for q in range(per):
            s = -1.0 + (2 * q + 1) / per
            t = 0.5 * s * (s - 1) * T[2 * e] + (1 - s * s) * T[2 * e + 1] + 0.5 * s * (s + 1) * T[2 * e + 2]
            zs.append(e * h + 0.5 * (s + 1) * h)
            ts.append(t)
            es.append(modulus(t))
    dz = h / per
    ea = sum(es) * dz
    zc = sum(e * z for e, z in zip(es, zs)) * dz / ea
    ei = sum(e * (z - zc) ** 2 for e, z in zip(es, zs)) * dz
    m = sum(e * ALPHA * (t - 20.0) * (z - zc) for e, t, z in zip(es, ts, zs)) * dz
    return abs(m / ei) * SPAN ** 2 / 8.0  # hotter below: the strip sags


def slab(volde, work, nz, levels, n):
    m = vw.Model("slab in fire, %d combinations" % n)
    m.main.update({"ANALYSIS_TYPE": 7, "MATERIALLY_NONLINEAR_PROBLEM": 1, "TOLERANCE_IN_EACH_COMBINATION": 1e-8,
                   "MAXIMUM_NUMBER_OF_ITERATIONS_IN_EACH_COMBINATION": 30})
    crack = vw.record("concrete", "ddddddiddddddddiddddididdiidid", 0.0, ALPHA, NU, E20, 30e6, 3e9, 1, 0.1, 0.5, 0.4,
                      0.2, 0.0, 0.0, 1e9, 1.0, 0, 0.0, 0.0, 0.0, 0.0, 1, 0.2, 1, 0.0, 0.0, 1, 1, 0.1, 3, 1.0)
    m.record("<NLMM111>", crack)
    m.record("<NLMM175>", vw.record("heat", "iiiiiii", 0, 0, 0, 1, 0, 0, 0))
    m.record("<NLMM_PATTERNS>", vw.record("heated concrete", "iiiii", 2, NLMM111, 1, NLMM175, 1))
    m.record("<NUMERICAL_INTEGRATION>", vw.record("full", "i" * 21, 0, 0, 3, 3, 3, *([0] * 16)))
    at, elems = grid(m, NX, 1, nz, SPAN, WIDTH, DEPTH)
    m.element_property(1, len(elems), SOLID_HEXA, NLMM_PATT, 1, 0, 0, 1, 1)
    for (i, j, k), p in at.items():
        if k == 0 and i in (0, 2 * NX):
            m.support(p, ("1" if i == 0 else "0") + ("1" if j == 0 else "0") + "1000")
    for p in at.values():
        m.record("<THERMAL_TRANSIENT_INITIAL_CONDITIONS>", vw.record(None, "id", p, 20.0))
    steps = len(levels)
    level_of = {p: k for (i, j, k), p in at.items()}
    for c in range(1, n + 1):
        T = levels[steps * c // n - 1]
        lc = m.load_case("%g min" % (MINUTES * c / n))
        for e, (_, nodes) in enumerate(elems, start=1):
            lc.record("<TEMPERATURE_VARIATION>", vw.record(None, "iD", e, [T[level_of[p]] - 20.0 for p in nodes]))
        m.combination("%g min" % (MINUTES * c / n), [(c, 1.0)], MINUTES / n)
    recs = records(run(volde, work, "fire_slab_%d" % n, m), "_dr.bin")
    if len(recs) != n:
        sys.exit("slab, %d combinations: %d records" % (n, len(recs)))
    mid = [p for (i, j, k), p in at.items() if i == NX and k == 0]
    return -sum(recs[-1][p, "u3"] for p in mid) / len(mid)


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    volde, work = os.path.abspath(sys.argv[1]), sys.argv[2]
    nz = int(sys.argv[3]) if len(sys.argv) > 3 else 10
    counts = [int(a) for a in sys.argv[4:]] or [1, 3, 9, 18, 20]
    os.makedirs(work, exist_ok=True)
    levels = thermal(volde, work, nz)
    T = levels[-1]
    theory = beam_sag(T, nz)
    print("%d x %d elements; at 90 min: bottom %.1f, mid-depth %.1f, top %.1f degrees" %
          (NX, nz, T[0], T[nz], T[-1]))
    print("beam theory on E(T(z)): sag %.5f m" % theory)
    for n in counts:
        sag = slab(volde, work, nz, levels, n)
        print("%2d combinations: sag %.6f m, %.4f of beam theory" % (n, sag, sag / theory))


if __name__ == "__main__":
    main()
