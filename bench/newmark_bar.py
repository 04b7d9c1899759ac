#!/usr/bin/env python3
"""Writes the dynamic case of modal-side-by-side.sh: the cantilever of modal_bar.py
(slender or stocky) under a step load on its free end, 100 Newmark steps of 1 ms
(_DYNAMIC, average acceleration), as volde's <job>_gl.bin. Every step solves with the
factor of the first: the run measures the solves of the profile factor.

With a third argument the same steps as a modal superposition of the ten lowest modes:
"modes" writes the modal run that selects them (run it first, under the same job name),
"superposition" the run that takes them (static correction, 5 % modal damping).

    python3 newmark_bar.py JOB [slender | stocky] [modes | superposition]
"""
import os
import struct
import sys

import modal_bar as mb

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "docs"))
import volde_writer as vw  # noqa: E402

STEPS, DT, FORCE = 100, 1e-3, -1e3
LIN_ISO_KIND = 1


def main(job, section, kind="newmark"):
    n1, n2, n3 = mb.SECTIONS[section]
    mb.N1, mb.N2, mb.N3 = n1, n2, n3
    m = vw.Model("Clamped solid cantilever: step load on the free end, Newmark")
    m.main["ANALYSIS_TYPE"] = {"newmark": 2, "modes": 3, "superposition": 4}[kind]
    m.dynamic["MODAL_SUPERPOSITION_PROCEDURE"] = 2
    if kind == "modes":
        m.record("<FREQUENCY_RANGES>", struct.pack("<did", 0.0, mb.MODES, 0.0) + struct.pack("<d", 0.0))
    m.record("<LINEAR_ISOTROPIC_MATERIALS>", vw.lin_iso("concrete", 2500.0, 1e-5, 30e9, 0.2))
    m.record("<RAYLEIGH_DAMPING_FACTORS>", struct.pack("<iidd", LIN_ISO_KIND, 1, 0.0, 0.0))  # undamped
    coords = {mb.point(i, j, k): (mb.H * i, mb.H * j, mb.H * k)
              for i in range(n1 + 1) for j in range(n2 + 1) for k in range(n3 + 1)}
    for p in range(1, len(coords) + 1):
        m.point(*coords[p])
    for j in range(n2 + 1):
        for k in range(n3 + 1):
            m.support(mb.point(0, j, k), "111000")
    for nodes in mb.bricks():
        m.element(nodes)
    m.element_property(1, n1 * n2 * n3, mb.SOLID_HEXA, mb.LIN_ISO, 1, 0, 0)
    lc = m.load_case("tip")
    for j in range(n2 + 1):
        for k in range(n3 + 1):
            lc.record("<POINT_LOADS>", vw.point_load(mb.point(n1, j, k), [0, 0, FORCE, 0, 0, 0]))
    for s in range(1, STEPS + 1):
        m.combination("step %d" % s, [(1, 1.0)], DT)
    m.write(job)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "newmark_bar", sys.argv[2] if len(sys.argv) > 2 else "slender",
         sys.argv[3] if len(sys.argv) > 3 else "newmark")
