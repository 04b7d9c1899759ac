#!/usr/bin/env python3
"""Writes the static cube of threads-under-load.sh: the punched cube of cube_job.h as
volde's <job>_gl.bin, N x N x N eight-node hexahedra over the unit cube (E = 1000,
nu = 0.3), rollers on the three faces through the origin and the corner quarter of the
face x1 = 1 pushed in by 0.01 (one combination), Gaussian elimination.

    python3 cube_static.py JOB [N]     (N = 20 by default)
    python3 cube_static.py JOB N ccx   the same cube as a CalculiX deck JOB.inp (C3D8,
                                       the same supports and push), for side-by-side runs
"""
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "docs"))
import volde_writer as vw  # noqa: E402

SOLID_HEXA, LIN_ISO = 24, 1


def main(job, n):
    def point(i, j, k):  # the x index slowest, then y, then z
        return (i * (n + 1) + j) * (n + 1) + k + 1

    m = vw.Model("Punched cube of hexahedra")
    m.record("<LINEAR_ISOTROPIC_MATERIALS>", vw.lin_iso("solid", 0.0, 0.0, 1000.0, 0.3))
    pushed = []
    for i in range(n + 1):
        for j in range(n + 1):
            for k in range(n + 1):
                m.point(i / n, j / n, k / n)
                f = ["0"] * 6
                if i == 0 or (i == n and j <= n // 2 and k <= n // 2):
                    f[0] = "1"
                if j == 0:
                    f[1] = "1"
                if k == 0:
                    f[2] = "1"
                if "".join(f) != "000000":
                    m.support(point(i, j, k), "".join(f))
                if i == n and j <= n // 2 and k <= n // 2:
                    pushed.append(point(i, j, k))
    corner = [(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0), (0, 0, 1), (1, 0, 1), (1, 1, 1), (0, 1, 1)]
    for a in range(n):
        for b in range(n):
            for c in range(n):
                m.element([point(a + s, b + t, c + u) for s, t, u in corner])
    m.element_property(1, n ** 3, SOLID_HEXA, LIN_ISO, 1, 0, 0)
    lc = m.load_case("punch")
    for p in pushed:
        lc.record("<PRESCRIBED_DISPLACEMENTS>", struct.pack("<iid", p, 1, -1.0))
    m.combination("punch", [(1, 0.01)])
    m.write(job)


def ccx_deck(job, n):
    def point(i, j, k):
        return (i * (n + 1) + j) * (n + 1) + k + 1

    with open(job + ".inp", "w") as f:
        f.write("*NODE\n")
        for i in range(n + 1):
            for j in range(n + 1):
                for k in range(n + 1):
                    f.write("%d, %.17g, %.17g, %.17g\n" % (point(i, j, k), i / n, j / n, k / n))
        f.write("*ELEMENT, TYPE=C3D8, ELSET=EALL\n")
        e = 0
        for a in range(n):
            for b in range(n):
                for c in range(n):
                    e += 1
                    # CalculiX's corner order: the bottom face (x3 low) counter-clockwise, then the top
                    nodes = [point(a, b, c), point(a + 1, b, c), point(a + 1, b + 1, c), point(a, b + 1, c),
                             point(a, b, c + 1), point(a + 1, b, c + 1), point(a + 1, b + 1, c + 1),
                             point(a, b + 1, c + 1)]
                    f.write("%d, %s\n" % (e, ", ".join(map(str, nodes))))
        f.write("*BOUNDARY\n")
        for i in range(n + 1):
            for j in range(n + 1):
                for k in range(n + 1):
                    p = point(i, j, k)
                    if i == n and j <= n // 2 and k <= n // 2:
                        f.write("%d, 1, 1, -0.01\n" % p)
                    elif i == 0:
                        f.write("%d, 1, 1\n" % p)
                    if j == 0:
                        f.write("%d, 2, 2\n" % p)
                    if k == 0:
                        f.write("%d, 3, 3\n" % p)
        f.write("*MATERIAL, NAME=M\n*ELASTIC\n1000, 0.3\n*SOLID SECTION, ELSET=EALL, MATERIAL=M\n")
        f.write("*STEP\n*STATIC\n*NODE FILE\nU\n*END STEP\n")


if __name__ == "__main__":
    if len(sys.argv) > 3 and sys.argv[3] == "ccx":
        ccx_deck(sys.argv[1], int(sys.argv[2]))
    else:
        main(sys.argv[1] if len(sys.argv) > 1 else "cube", int(sys.argv[2]) if len(sys.argv) > 2 else 20)
