#!/usr/bin/env python3
"""Reinforced-concrete structures of other sizes, meshes, bar ratios and loadings for the
RC family run (rc-family.sh), written with docs/volde_writer.py: plane beams, notched
beams, deep beams, ties and a shear wall; a slab and a vault of layered Mindlin shells.

    python3 rc_family_models.py NAME FOLDER

writes FOLDER/NAME_gl.bin and prints the displacement the run must reach (the end of its
path). NAMES lists them. Units N and mm; concrete E 30000, nu 0.2, fc 30, ft 3, G_f 0.1
over a band of the element's width; steel E 200000, fy 400, hardening from 0.02 on.
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "docs"))
import volde_writer as vw  # noqa: E402

QUAD, NLMM211, NLMM145, LIN_ISO, LAM_THICK = 10, 30, 19, 1, 5
MINDLIN_SHELL, LAY_PATT = 20, 47


def concrete(name, band, ft=3.0, nu=0.2):
    return vw.record(name, "dddddddddddddid", 0.0, 0.0, nu, 30000.0, 0.002, 30.0, 0.01, -ft, 0.2, 0.5, 0.5, 0.2,
                     0.1, 1, band)


def steel(name, angle):
    return vw.record(name, "ddddddddddd", 0.0, 0.0, 200000.0, 2000.0, 0.002, 400.0, 0.02, 0.0, 0.1, 600.0, angle)


class Grid:
    """A plane-stress model in the (x2, x3) plane on the grid of coordinates ys x zs."""

    def __init__(self, title, ys, zs, steps, end, tol=1e-6, iterations=50):
        self.m = vw.Model(title)
        self.m.main.update(MATERIALLY_NONLINEAR_PROBLEM=1, CONVERGENCE_CRITERION=2,
                           TOLERANCE_IN_EACH_COMBINATION=tol,
                           MAXIMUM_NUMBER_OF_ITERATIONS_IN_EACH_COMBINATION=iterations)
        self.ys, self.zs = ys, zs
        self.at = {}
        for j, z in enumerate(zs):
            for i, y in enumerate(ys):
                self.at[(i, j)] = self.m.point(0.0, y, z)
        self.fix = {}
        self.groups = []  # (first, last, kind, material record, thickness record)
        self.steps, self.end = steps, end

    def hold(self, i, j, dofs):
        p = self.at[(i, j)]
        old = self.fix.get(p, "000000")
        self.fix[p] = "".join("1" if a == "1" or b == "1" else "0" for a, b in zip(old, dofs))

    def quads(self, cells, kind, material, thickness):
        first = len(self.m.elements) + 1
        for i, j in cells:
            self.m.element([self.at[(i, j)], self.at[(i + 1, j)], self.at[(i + 1, j + 1)], self.at[(i, j + 1)]])
        self.groups.append((first, len(self.m.elements), kind, material, thickness))

    def push(self, points, dof=3, sign=-1.0):
        """Points moved together along dof in the steps of the run (a unit load case)."""
        lc = self.m.load_case("push")
        for p in points:
            self.fix[p] = self.fix.get(p, "000000")[:dof - 1] + "1" + self.fix.get(p, "000000")[dof:]
            lc.record("<PRESCRIBED_DISPLACEMENTS>", vw.record(None, "iid", p, dof, sign))
        for k, d in enumerate(self.steps, start=1):
            self.m.combination("step %d" % k, [(1, d)])

    def write(self, path):
        for p, f in sorted(self.fix.items()):
            self.m.support(p, f)
        for first, last, kind, material, thickness in self.groups:
            self.m.element_property(first, last, QUAD, kind, material, LAM_THICK, thickness)
        self.m.write(path)


def ramp(step, end):
    n = int(round(end / step))
    return [step * (k + 1) for k in range(n)]


def graded(a, b, h):
    n = max(1, int(round((b - a) / h)))
    return [a + (b - a) * k / n for k in range(n + 1)]


def rc_beam(span, depth, h, rho, stirrups, end, step, b=100.0):
    """A simply supported beam pushed at the middle of its top, the whole span (symmetric),
    square elements h, bars of ratio rho smeared over the lowest row, stirrups (ratio) over
    the web; the elements at the supports and under the load elastic (bearing plates)."""
    ys, zs = graded(0.0, span, h), graded(0.0, depth, h)
    nx, ny = len(ys) - 1, len(zs) - 1
    g = Grid("RC beam %g x %g, h %g, rho %g" % (span, depth, h, rho), ys, zs, ramp(step, end), end)
    m = g.m
    m.record("<NLMM211>", concrete("concrete", h))
    m.record("<LINEAR_ISOTROPIC_MATERIALS>", vw.lin_iso("plate", 0.0, 0.0, 30000.0, 0.2))
    t = m.record("<LAMINATE_THICKNESSES>", vw.record("t", "d", b))
    tb = m.record("<LAMINATE_THICKNESSES>", vw.record("bars", "d", rho * b * (depth - h / 2) / h))
    bars = m.record("<NLMM145>", steel("bars", 0.0))
    mid = nx // 2
    plates = {(0, 0), (nx - 1, 0), (mid - 1, ny - 1), (mid, ny - 1)}
    cells = [(i, j) for j in range(ny) for i in range(nx)]
    g.quads([c for c in cells if c not in plates], NLMM211, 1, t)
    g.quads(sorted(plates), LIN_ISO, 1, t)
    g.quads([(i, 0) for i in range(nx)], NLMM145, bars, tb)
    if stirrups > 0.0:
        ts = m.record("<LAMINATE_THICKNESSES>", vw.record("stirrups", "d", stirrups * b))
        st = m.record("<NLMM145>", steel("stirrups", 90.0))
        g.quads(cells, NLMM145, st, ts)
    g.hold(0, 0, "011000")
    g.hold(nx, 0, "001000")
    g.push([g.at[(mid, ny)]])
    return g


def notched_beam(depth, h, end, step, nu=0.2, plate=True):
    """Three-point bending, span 4 D, notch D / 2 one element wide, b 50; the band column
    (ft 2.97) of width h, h-squares within D / 2 of the notch, graded beyond; pushed at the
    top over the notch (through a plate of two elastic elements, or at the one point)."""
    span = 4.0 * depth
    c = span / 2.0
    inner = graded(c - depth / 2, c + depth / 2, h)
    outer = max(h, depth / 5)
    ys = sorted(set(graded(0.0, c - depth / 2, outer)[:-1] + inner + graded(c + depth / 2, span, outer)[1:]))
    zs = graded(0.0, depth, h)
    g = Grid("notched beam D %g, h %g" % (depth, h), ys, zs, ramp(step, end), end)
    m = g.m
    m.record("<NLMM211>", concrete("concrete", h, 3.0, nu))
    m.record("<NLMM211>", concrete("band", h, 2.97, nu))
    m.record("<LINEAR_ISOTROPIC_MATERIALS>", vw.lin_iso("plate", 0.0, 0.0, 30000.0, nu))
    t = m.record("<LAMINATE_THICKNESSES>", vw.record("t", "d", 50.0))
    nx, ny = len(ys) - 1, len(zs) - 1
    i0 = min(range(nx), key=lambda i: abs(ys[i] + ys[i + 1] - 2 * c))  # the band column
    notch = [(i0, j) for j in range(ny) if zs[j] < depth / 2 - 1e-9]
    band = [(i0, j) for j in range(ny) if (i0, j) not in notch]
    top = {(i0 - 1, ny - 1), (i0 + 1, ny - 1)} if plate else set()
    cells = [(i, j) for j in range(ny) for i in range(nx) if i != i0 and (i, j) not in top]
    g.quads(band, NLMM211, 2, t)
    g.quads(cells, NLMM211, 1, t)
    if top:
        g.quads(sorted(top), LIN_ISO, 1, t)
    g.hold(0, 0, "011000")
    g.hold(nx, 0, "001000")
    pushed = [g.at[(i0, ny)], g.at[(i0 + 1, ny)]] if plate else [g.at[(i0, ny)]]
    g.push(pushed)
    return g


def deep_beam(span, depth, h, rows, end, step):
    """A deep beam on two bearings 200 wide, pushed through a rigid plate of 300 at the
    middle of its top; bars of 400 mm2 in each of the `rows` lowest rows, web bars 0.2 %."""
    ys, zs = graded(0.0, span, h), graded(0.0, depth, h)
    nx, ny = len(ys) - 1, len(zs) - 1
    g = Grid("deep beam %g x %g, h %g, %d bar rows" % (span, depth, h, rows), ys, zs, ramp(step, end), end)
    m = g.m
    m.record("<NLMM211>", concrete("concrete", h))
    t = m.record("<LAMINATE_THICKNESSES>", vw.record("t", "d", 200.0))
    tb = m.record("<LAMINATE_THICKNESSES>", vw.record("bars", "d", 400.0 / h))
    tw = m.record("<LAMINATE_THICKNESSES>", vw.record("web", "d", 0.002 * 200.0))
    bars = m.record("<NLMM145>", steel("bars", 0.0))
    web = m.record("<NLMM145>", steel("web", 90.0))
    cells = [(i, j) for j in range(ny) for i in range(nx)]
    g.quads(cells, NLMM211, 1, t)
    g.quads([(i, j) for j in range(rows) for i in range(nx)], NLMM145, bars, tb)
    g.quads(cells, NLMM145, web, tw)
    for i, y in enumerate(ys):
        if y <= 200.0 + 1e-9 or y >= span - 200.0 - 1e-9:
            g.hold(i, 0, "001000")
    g.hold(0, 0, "010000")
    g.push([g.at[(i, ny)] for i, y in enumerate(ys) if abs(y - span / 2) <= 150.0 + 1e-9])
    return g


def tie(length, width, h, rho, end, step):
    """An RC tie pulled along its length, bars of ratio rho smeared over it, held at one end
    (the other end's points pulled together): cracks at spacings the bars decide."""
    ys, zs = graded(0.0, length, h), graded(0.0, width, h)
    nx, ny = len(ys) - 1, len(zs) - 1
    g = Grid("RC tie %g x %g, h %g, rho %g" % (length, width, h, rho), ys, zs, ramp(step, end), end)
    m = g.m
    m.record("<NLMM211>", concrete("concrete", h))
    m.record("<NLMM211>", concrete("weak", h, 2.97))
    t = m.record("<LAMINATE_THICKNESSES>", vw.record("t", "d", 100.0))
    tb = m.record("<LAMINATE_THICKNESSES>", vw.record("bars", "d", rho * 100.0))
    bars = m.record("<NLMM145>", steel("bars", 0.0))
    cells = [(i, j) for j in range(ny) for i in range(nx)]
    g.quads(cells, NLMM211, 1, t)
    g.quads(cells, NLMM145, bars, tb)
    for j in range(ny + 1):
        g.hold(0, j, "010000")
    g.hold(0, 0, "001000")
    g.push([g.at[(nx, j)] for j in range(ny + 1)], dof=2, sign=1.0)
    return g


def wall(width, height, h, rho, end, step):
    """A squat shear wall (a panel in shear and bending) on a rigid base, bars of ratio rho
    smeared both ways over it, pushed sideways at its top through an elastic loading beam
    (one row of elements) whose top points move together."""
    ys, zs = graded(0.0, width, h), graded(0.0, height + h, h)
    nx, ny = len(ys) - 1, len(zs) - 1
    g = Grid("RC wall %g x %g, h %g, rho %g" % (width, height, h, rho), ys, zs, ramp(step, end), end)
    m = g.m
    m.record("<NLMM211>", concrete("concrete", h))
    m.record("<LINEAR_ISOTROPIC_MATERIALS>", vw.lin_iso("loading beam", 0.0, 0.0, 30000.0, 0.2))
    t = m.record("<LAMINATE_THICKNESSES>", vw.record("t", "d", 150.0))
    tb = m.record("<LAMINATE_THICKNESSES>", vw.record("bars", "d", rho * 150.0))
    horizontal = m.record("<NLMM145>", steel("horizontal", 0.0))
    vertical = m.record("<NLMM145>", steel("vertical", 90.0))
    cells = [(i, j) for j in range(ny - 1) for i in range(nx)]
    g.quads(cells, NLMM211, 1, t)
    g.quads(cells, NLMM145, horizontal, tb)
    g.quads(cells, NLMM145, vertical, tb)
    g.quads([(i, ny - 1) for i in range(nx)], LIN_ISO, 1, t)
    for i in range(nx + 1):
        g.hold(i, 0, "011000")
    g.push([g.at[(i, ny)] for i in range(nx + 1)], dof=2, sign=1.0)
    return g


class Shells:
    """A model of 8-node layered Mindlin shells on an (i, j) grid of corner and mid-side
    points placed by place(i, j), ni x nj elements, pushed along x3 by a unit load case."""

    def __init__(self, title, ni, nj, place):
        self.m = vw.Model(title)
        self.m.main.update(MATERIALLY_NONLINEAR_PROBLEM=1, CONVERGENCE_CRITERION=2,
                           TOLERANCE_IN_EACH_COMBINATION=1e-4, MAXIMUM_NUMBER_OF_ITERATIONS_IN_EACH_COMBINATION=50)
        self.ni, self.nj = ni, nj
        self.at = {(i, j): self.m.point(*place(i, j))
                   for j in range(2 * nj + 1) for i in range(2 * ni + 1) if i % 2 == 0 or j % 2 == 0}

    def layers(self, name, section, thickness):
        """The elements, of the layer pattern `section` (from the bottom face: (kind,
        material record, thickness) per layer), the shell `thickness` in all."""
        m, at = self.m, self.at
        pattern = []
        for k, (kind, rec, t) in enumerate(section, start=1):
            thick = m.record("<LAMINATE_THICKNESSES>", vw.record("layer %d" % k, "d", t))
            pattern.append(m.record("<LAYER_PROPERTIES>", vw.record("layer %d" % k, "iiii", kind, rec, LAM_THICK,
                                                                    thick)))
        m.record("<LAYER_PATTERNS>", vw.record(name, "I", pattern))
        total = m.record("<LAMINATE_THICKNESSES>", vw.record(name.split()[-1], "d", thickness))
        for j in range(0, 2 * self.nj, 2):
            for i in range(0, 2 * self.ni, 2):
                m.element([at[(i, j)], at[(i + 1, j)], at[(i + 2, j)], at[(i + 2, j + 1)], at[(i + 2, j + 2)],
                           at[(i + 1, j + 2)], at[(i, j + 2)], at[(i, j + 1)]])
        m.element_property(1, self.ni * self.nj, MINDLIN_SHELL, LAY_PATT, 1, LAM_THICK, total)

    def write_run(self, held, pushed, end, step):
        """Supports held(i, j) (six flags), the points where pushed(i, j) moved down along x3
        in steps to `end`."""
        m = self.m
        fix = {p: held(i, j) for (i, j), p in self.at.items()}
        lc = m.load_case("push")
        for (i, j), p in self.at.items():
            if pushed(i, j):
                fix[p][2] = 1
                lc.record("<PRESCRIBED_DISPLACEMENTS>", vw.record(None, "iid", p, 3, -1.0))
        for p, f in sorted(fix.items()):
            if any(f):
                m.support(p, "".join(str(v) for v in f))
        for k, d in enumerate(ramp(step, end), start=1):
            m.combination("step %d" % k, [(1, d)])
        self.end = end

    def write(self, path):
        self.m.write(path)


def slab(span, thickness, n, rho, patch, end, step, layers=8):
    """A square slab simply supported on its four edges, a quarter of it (the centre at the
    origin) in n x n 8-node layered Mindlin shells: `layers` concrete layers and, at a
    cover of 0.15 of the thickness, bar layers of ratio rho each way; the centre patch
    (patch x patch, a quarter of it in the model) pushed down."""
    xs = graded(0.0, span / 2.0, span / (4 * n))  # corners and mid-sides
    g = Shells("RC slab %g, t %g, rho %g, patch %g" % (span, thickness, rho, patch), n, n,
               lambda i, j: (xs[i], xs[j], 0.0))
    g.m.record("<NLMM211>", concrete("concrete", span / (2 * n)))
    for angle in (0.0, 90.0):
        g.m.record("<NLMM145>", steel("bars %g" % angle, angle))
    # layers from the bottom: the bars (x then y) at the cover, the concrete between
    tb = rho * thickness
    tc = (thickness - 2.0 * tb) / layers
    below = int(round(0.15 * thickness / tc))
    g.layers("RC slab", [(NLMM211, 1, tc)] * below + [(NLMM145, 1, tb), (NLMM145, 2, tb)] +
             [(NLMM211, 1, tc)] * (layers - below), thickness)

    def held(i, j):
        f = [0] * 6
        if i == 0:
            f[0] = f[4] = 1  # symmetry about x = 0: u1, r2
        if j == 0:
            f[1] = f[3] = 1  # symmetry about y = 0: u2, r1
        if 2 * n in (i, j):
            f[2] = 1  # simply supported edge
        f[5] = 1  # no drilling stiffness of a flat shell
        return f

    g.write_run(held, lambda i, j: xs[i] <= patch / 2.0 + 1e-9 and xs[j] <= patch / 2.0 + 1e-9, end, step)
    return g


def vault(radius, angle, length, thickness, n_arc, n_len, rho, push, end, step, layers=8):
    """A cylindrical RC vault (its axis along x1, the crown at the top), pinned along its
    springing lines at +-angle degrees, its curved ends free; a quarter of it (the crown
    and the middle of its length on the planes of symmetry) in 8-node layered Mindlin
    shells, bars of ratio rho each way at a cover of 0.15 of the thickness at both faces;
    the crown line pushed down over the middle `push` of its length."""
    xs = graded(0.0, length / 2.0, length / (4 * n_len))
    ts = graded(0.0, math.radians(angle), math.radians(angle) / (2 * n_arc))
    g = Shells("RC vault R %g, %g degrees, length %g, t %g, rho %g" % (radius, angle, length, thickness, rho),
               n_len, n_arc, lambda i, j: (xs[i], radius * math.sin(ts[j]), radius * math.cos(ts[j])))
    g.m.record("<NLMM211>", concrete("concrete", max(length / (2 * n_len), radius * math.radians(angle) / n_arc)))
    for a in (0.0, 90.0):
        g.m.record("<NLMM145>", steel("bars %g" % a, a))
    tb = rho * thickness
    tc = (thickness - 4.0 * tb) / layers
    outer = int(round(0.15 * thickness / tc))
    bars = [(NLMM145, 1, tb), (NLMM145, 2, tb)]
    g.layers("RC vault", [(NLMM211, 1, tc)] * outer + bars + [(NLMM211, 1, tc)] * (layers - 2 * outer) +
             bars[::-1] + [(NLMM211, 1, tc)] * outer, thickness)

    # rotations in the axes of each point: r1 about x1, r2 about the tangent of the arc
    def held(i, j):
        f = [0] * 6
        if i == 0:
            f[0] = f[4] = 1  # the middle of the length: u1, r2
        if j == 0:
            f[1] = f[3] = 1  # the crown: u2, r1
        if j == 2 * n_arc:
            f[0] = f[1] = f[2] = 1  # pinned springing
        return f

    g.write_run(held, lambda i, j: j == 0 and xs[i] <= push / 2.0 + 1e-9, end, step)
    return g


# name: (builder, arguments)
MODELS = {
    "beam_1500x300_h25_rho0.6": (rc_beam, (1500.0, 300.0, 25.0, 0.006, 0.002, 8.0, 0.04)),
    "beam_800x160_h20_rho0.3": (rc_beam, (800.0, 160.0, 20.0, 0.003, 0.0, 4.0, 0.02)),
    "beam_1200x200_h40_rho1.2": (rc_beam, (1200.0, 200.0, 40.0, 0.012, 0.002, 6.0, 0.05)),
    "beam_2000x400_h50_rho0.8": (rc_beam, (2000.0, 400.0, 50.0, 0.008, 0.003, 8.0, 0.08)),
    "notched_D50_h2.5": (notched_beam, (50.0, 2.5, 0.15, 0.001)),
    "notched_D200_h10": (notched_beam, (200.0, 10.0, 0.5, 0.004)),
    "notched_D100_h5_point_nu0": (notched_beam, (100.0, 5.0, 0.3, 0.002, 0.0, False)),
    "deep_900x900_h50_1row": (deep_beam, (900.0, 900.0, 50.0, 1, 1.2, 0.01)),
    "deep_1600x800_h50_2rows": (deep_beam, (1600.0, 800.0, 50.0, 2, 2.0, 0.02)),
    "tie_600x100_h20_rho1": (tie, (600.0, 100.0, 20.0, 0.01, 1.5, 0.01)),
    "wall_1000x800_h50_rho0.5": (wall, (1000.0, 800.0, 50.0, 0.005, 8.0, 0.05)),
    "slab_2400_t180_rho0.4_patch300": (slab, (2400.0, 180.0, 6, 0.004, 300.0, 40.0, 0.2)),
    "vault_R2000_40deg_t80_rho0.3": (vault, (2000.0, 40.0, 2000.0, 80.0, 8, 5, 0.003, 1000.0, 20.0, 0.2)),
}


def main(name, folder):
    builder, args = MODELS[name]
    g = builder(*args)
    g.write(os.path.join(folder, name))
    print(g.end)


if __name__ == "__main__":
    if len(sys.argv) == 2 and sys.argv[1] == "NAMES":
        print("\n".join(MODELS))
    else:
        main(sys.argv[1], sys.argv[2])
