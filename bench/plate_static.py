#!/usr/bin/env python3
"""Writes a square plate of 8-node Mindlin shells as volde's <job>_gl.bin, for the table of
time and memory against the number of equations: 10 x 10 m, t 0.1 m, E 30 GPa, nu 0.2,
N x N _MINDLIN_SHELL_QUAD elements, every edge clamped, 10 kPa spread over the free points
as equal point loads along x3 (one load case); the drilling rotations held. The points
are numbered row by row, as a pre-processor numbers them; 5 (3 N^2 + 4 N + 1) less the
edges' dofs: N = 82 gives 99,225 equations, N = 258 about 1,000,000.

    python3 plate_static.py JOB [N]     (N = 82 by default)
"""
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "docs"))
import volde_writer as vw  # noqa: E402

MINDLIN_SHELL_QUAD, LIN_ISO, LAM_THICK = 20, 1, 5


def main(job, n):
    m = vw.Model("Clamped plate of 8-node shells")
    m.record("<LINEAR_ISOTROPIC_MATERIALS>", vw.lin_iso("concrete", 0.0, 0.0, 30e9, 0.2))
    m.record("<LAMINATE_THICKNESSES>", vw.record("t", "d", 0.1))
    side, h = 10.0, 10.0 / (2 * n)
    at = {}
    for j in range(2 * n + 1):
        for i in range(2 * n + 1):
            if i % 2 == 0 or j % 2 == 0:
                at[(i, j)] = m.point(i * h, j * h, 0.0)
    free = []
    for (i, j), p in at.items():
        if i in (0, 2 * n) or j in (0, 2 * n):
            m.support(p, "111111")
        else:
            m.support(p, "000001")
            free.append(p)
    for j in range(0, 2 * n, 2):
        for i in range(0, 2 * n, 2):
            m.element([at[(i, j)], at[(i + 1, j)], at[(i + 2, j)], at[(i + 2, j + 1)], at[(i + 2, j + 2)],
                       at[(i + 1, j + 2)], at[(i, j + 2)], at[(i, j + 1)]])
    m.element_property(1, n * n, MINDLIN_SHELL_QUAD, LIN_ISO, 1, LAM_THICK, 1)
    lc = m.load_case("pressure")
    f = -10e3 * side * side / len(free)
    for p in free:
        lc.record("<POINT_LOADS>", vw.point_load(p, (0.0, 0.0, f, 0.0, 0.0, 0.0)))
    m.combination("pressure", [(1, 1.0)])
    m.write(job)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "plate", int(sys.argv[2]) if len(sys.argv) > 2 else 82)
