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


def concrete(name, band, ft=3.0, nu=0.2, fc=30.0, young=30000.0):
    return vw.record(name, "dddddddddddddid", 0.0, 0.0, nu, young, 0.002, fc, 0.01, -ft, 0.2, 0.5, 0.5, 0.2,
                     0.1, 1, band)


def steel(name, angle, fy=400.0):
    return vw.record(name, "ddddddddddd", 0.0, 0.0, 200000.0, 2000.0, fy / 200000.0, fy, 0.02, 0.0, 0.1, 1.5 * fy,
                     angle)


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

# ---- section values the runs are set against ----------------------------------------------

def section_moment(b, h, bars, fc, fy, n=0.0, bar_yield=False, eps_cu=0.0035, es=200000.0, strips=400):
    """Moment of a rectangular section b x h (about its mid-depth) under the axial force n
    (compression positive), by strips of concrete (parabola to fc at 0.002, then fc; no
    tension) and elastic-plastic bars [(area, depth from the compressed face)]: at the
    concrete strain eps_cu on the compressed face, or (bar_yield) where the deepest bar
    reaches its yield strain. The neutral axis by bisection on the force."""
    eps_y = fy / es
    deepest = max(d for a, d in bars)

    def strains(c):
        if bar_yield:
            k = eps_y / (deepest - c)
        else:
            k = eps_cu / c
        return lambda y: k * (c - y)  # compression positive, y from the compressed face

    def concrete_stress(e):
        if e <= 0.0:
            return 0.0
        if e < 0.002:
            return fc * (2.0 * e / 0.002 - (e / 0.002) ** 2)
        return fc

    def forces(c):
        eps = strains(c)
        dy = h / strips
        nf = mf = 0.0
        for k in range(strips):
            y = (k + 0.5) * dy
            f = concrete_stress(eps(y)) * b * dy
            nf += f
            mf += f * (h / 2.0 - y)
        for a, d in bars:
            f = max(-fy, min(fy, es * eps(d))) * a
            nf += f
            mf += f * (h / 2.0 - d)
        return nf, mf

    lo, hi = 1e-3 * h, (deepest - 1e-6) if bar_yield else 10.0 * h
    for _ in range(100):
        c = 0.5 * (lo + hi)
        if forces(c)[0] > n:
            hi = c
        else:
            lo = c
    return forces(0.5 * (lo + hi))[1]


class Job:
    """A model built by hand: the writer's model, the end of its path and the key of its
    table line (what the load is set against: words, the reference value, the factor that
    turns the summed reactions into the compared quantity, and whether the load is the one
    the path first falls from rather than its peak)."""

    def __init__(self, m, end, key):
        self.m, self.end, self.key = m, end, key

    def write(self, path):
        self.m.write(path)


def shear_beam(span, overhang, depth, b, d, bars, fc, ft, h, end, step):
    """A simply supported beam without stirrups (a / d about 3.5), the bars (area) in one
    row of elements centred at the depth d, bearing plates (elastic elements) over the
    supports a distance overhang in from the ends and a loading plate of two elements at
    midspan whose top points are pushed down: diagonal cracking near 0.17 sqrt(fc) b d."""
    length = span + 2.0 * overhang
    ys = graded(0.0, length, h)
    cover = depth - d
    zs = [0.0, cover - 0.4 * h, cover + 0.4 * h] + graded(cover + 0.4 * h, depth, h)[1:]
    nx, ny = len(ys) - 1, len(zs) - 1
    g = Grid("shear beam %g x %g, b %g, no stirrups" % (span, depth, b), ys, zs, ramp(step, end), end)
    m = g.m
    young = 4700.0 * math.sqrt(fc)
    m.record("<NLMM211>", concrete("concrete", h, ft, 0.2, fc, young))
    m.record("<LINEAR_ISOTROPIC_MATERIALS>", vw.lin_iso("plate", 0.0, 0.0, young, 0.2))
    t = m.record("<LAMINATE_THICKNESSES>", vw.record("b", "d", b))
    tb = m.record("<LAMINATE_THICKNESSES>", vw.record("bars", "d", bars / (zs[2] - zs[1])))
    steel_rec = m.record("<NLMM145>", steel("bars", 0.0, 550.0))
    left, right, mid = (int(round(y / h)) for y in (overhang, length - overhang, length / 2.0))
    plates = {(left - 1, 0), (left, 0), (right - 1, 0), (right, 0), (mid - 1, ny - 1), (mid, ny - 1)}
    cells = [(i, j) for j in range(ny) for i in range(nx)]
    g.quads([c for c in cells if c not in plates], NLMM211, 1, t)
    g.quads(sorted(plates), LIN_ISO, 1, t)
    g.quads([(i, 1) for i in range(nx)], NLMM145, steel_rec, tb)
    g.hold(left, 0, "011000")
    g.hold(right, 0, "001000")
    g.push([g.at[(i, ny)] for i in (mid - 1, mid, mid + 1)])
    # the shear of each half is half the load on the plate; diagonal cracking where the load
    # first falls (the bars, anchored to the ends, then carry an arch and it rises again)
    g.key = ("V at the first drop/(0.17 sqrt(fc) b d)", 0.17 * math.sqrt(fc) * b * d, 0.5, True)
    return g


def portal_frame(col, beam, height, span, col_bars, beam_bars, h, end, step, t=200.0):
    """A fixed-base portal frame in plane stress: columns col wide of clear height `height`,
    a beam `beam` deep of clear span `span`, all t thick; bars (area per face) smeared in the
    outer column of elements of each face of the members, running through the joints; no
    gravity. The outer face of the left joint pushed sideways (along x2)."""
    width = span + 2.0 * col
    ys, zs = graded(0.0, width, h), graded(0.0, height + beam, h)
    nx, ny = len(ys) - 1, len(zs) - 1
    g = Grid("portal frame %g x %g, columns %g, beam %g" % (span, height, col, beam), ys, zs, ramp(step, end), end)
    m = g.m
    m.record("<NLMM211>", concrete("concrete", h))
    t_rec = m.record("<LAMINATE_THICKNESSES>", vw.record("t", "d", t))
    tc = m.record("<LAMINATE_THICKNESSES>", vw.record("column bars", "d", col_bars / h))
    tbm = m.record("<LAMINATE_THICKNESSES>", vw.record("beam bars", "d", beam_bars / h))
    vertical = m.record("<NLMM145>", steel("vertical bars", 90.0, 500.0))
    horizontal = m.record("<NLMM145>", steel("horizontal bars", 0.0, 500.0))
    nc, nb, j0 = int(round(col / h)), int(round(beam / h)), int(round(height / h))
    in_col = lambda i: i < nc or i >= nx - nc
    cells = [(i, j) for j in range(ny) for i in range(nx) if in_col(i) or j >= j0]
    g.quads(cells, NLMM211, 1, t_rec)
    g.quads([(i, j) for i in (0, nc - 1, nx - nc, nx - 1) for j in range(ny)], NLMM145, vertical, tc)
    g.quads([(i, j) for j in (j0, ny - 1) for i in range(nx)], NLMM145, horizontal, tbm)
    for i in range(nx + 1):
        if i <= nc or i >= nx - nc:
            g.hold(i, 0, "011000")
    g.push([g.at[(0, j)] for j in range(j0, ny + 1)], dof=2, sign=1.0)
    # Sway mechanism: hinges at the column bases and, at the top, in the weaker of the column
    # (under the joint) and the beam (at the joint's face): H = 2 (Mc + min(Mc, Mb)) / height.
    fy, d_c, d_b = 500.0, col - h / 2.0, beam - h / 2.0
    mc = section_moment(t, col, [(col_bars, h / 2.0), (col_bars, d_c)], 30.0, fy)
    mb = section_moment(t, beam, [(beam_bars, h / 2.0), (beam_bars, d_b)], 30.0, fy)
    g.key = ("H/sway mechanism", 2.0 * (mc + min(mc, mb)) / height, 1.0, False)
    return g


TIMOSHENKO_BEAM_3D, FIB_MESH, NLMM202, NLMM210 = 8, 48, 28, 29


def cyclic_column(length, side, n_elem, bar, axial, amplitudes, per_mm, cover=40.0, cells=6):
    """A cantilever column of 3-node Timoshenko beams on a fibre section (side x side,
    cells x cells concrete fibrous elements of _NLMM210, eight bars of area `bar` of
    _NLMM202 at the corners and mid-sides), fixed at its base; the axial force on its top,
    then the top moved along x2 to +a, -a, 0 twice for each amplitude a, in steps of about
    1 / per_mm. The envelope against the section's moment under the axial force over the
    height of the lowest fibre section (the lowest Gauss point)."""
    m = vw.Model("cyclic fibre column %g, %g square, N %g" % (length, side, axial))
    m.main.update(MATERIALLY_NONLINEAR_PROBLEM=1, CONVERGENCE_CRITERION=2, TOLERANCE_IN_EACH_COMBINATION=1e-6,
                  MAXIMUM_NUMBER_OF_ITERATIONS_IN_EACH_COMBINATION=50)
    m.record("<NLMM210>", vw.record("concrete", "d" * 9, 0.0, 0.0, 30000.0, 0.002, 30.0, 0.01, -0.00015, -3.0,
                                    -0.0006))
    m.record("<NLMM202>", vw.record("bars", "d" * 10, 0.0, 0.0, 200000.0, 2000.0, 0.0025, 500.0, 0.02, 0.0, 0.1,
                                    600.0))
    pts = [m.point(0.0, 0.0, length * k / (2 * n_elem)) for k in range(2 * n_elem + 1)]
    m.support(pts[0], "111111")
    for k in range(n_elem):
        m.element(pts[2 * k:2 * k + 3])
    # the section: a grid of concrete points, then four points round each bar
    half, grid = side / 2.0, graded(-side / 2.0, side / 2.0, side / cells)
    section = [(y, z) for z in grid for y in grid]
    elements = [[j * (cells + 1) + i + 1, j * (cells + 1) + i + 2, (j + 1) * (cells + 1) + i + 2,
                 (j + 1) * (cells + 1) + i + 1] for j in range(cells) for i in range(cells)]
    s, c = math.sqrt(bar) / 2.0, half - cover
    bars = [(y, z) for y in (-c, 0.0, c) for z in (-c, 0.0, c) if (y, z) != (0.0, 0.0)]
    for y, z in bars:
        first = len(section) + 1
        section += [(y - s, z - s), (y + s, z - s), (y + s, z + s), (y - s, z + s)]
        elements.append([first, first + 1, first + 2, first + 3])
    props = [vw.fibre_property(1, cells * cells, NLMM210, 1), vw.fibre_property(cells * cells + 1, len(elements),
                                                                                   NLMM202, 1)]
    fm = m.fibrous_mesh([section] * 3, elements, props)
    m.element_property(1, n_elem, TIMOSHENKO_BEAM_3D, FIB_MESH, fm, 0, 0)
    top = pts[-1]
    m.support(top, "010000")
    lc = m.load_case("axial")
    lc.record("<POINT_LOADS>", vw.point_load(top, [0.0, 0.0, -axial, 0.0, 0.0, 0.0]))
    lc = m.load_case("sway")
    lc.record("<PRESCRIBED_DISPLACEMENTS>", vw.record(None, "iid", top, 2, 1.0))
    m.combination("axial force", [(1, 1.0), (2, 0.0)])
    path = []
    for a in amplitudes:
        n = max(1, int(math.ceil(a * per_mm)))
        quarter = [a * (k + 1) / n for k in range(n)]
        for _ in range(2):
            path += quarter + [a - v for v in quarter[:-1]] + [0.0]
            path += [-v for v in quarter] + [-a + v for v in quarter[:-1]] + [0.0]
    for k, v in enumerate(path, start=1):
        m.combination("cycle step %d" % k, [(1, 1.0), (2, v)])
    # bars at the faces (two rows of three) and at mid-depth (two)
    mu = section_moment(side, side, [(3 * bar, cover), (2 * bar, half), (3 * bar, side - cover)], 30.0, 500.0,
                        axial)
    lowest = length / n_elem * (1.0 - 1.0 / math.sqrt(3.0)) / 2.0
    return Job(m, max(amplitudes), ("H/(Mu/(L-z1))", mu / (length - lowest), 1.0, False))


SOLID_HEXA, NLMM102, EMB_CABLE_3D, NLMM201 = 24, 8, 32, 27


def solid_strip(span, overhang, width, thickness, hx, layers, bars, d, end, step):
    """A one-way slab strip of 8-node hexahedra of _NLMM102 (one element across its width),
    two bar lines of area `bars` each at depth d as embedded cables of _NLMM201, one per
    host element; simply supported on lines across its bottom, a distance overhang in from
    its ends; a loading plate of two elastic elements at midspan on top, its top points
    pushed down. The plateau against the load of the section's yield moment, 4 My / span."""
    m = vw.Model("solid slab strip %g, %g x %g" % (span, width, thickness))
    m.main.update(MATERIALLY_NONLINEAR_PROBLEM=1, CONVERGENCE_CRITERION=2, TOLERANCE_IN_EACH_COMBINATION=1e-6,
                  MAXIMUM_NUMBER_OF_ITERATIONS_IN_EACH_COMBINATION=50)
    length = span + 2.0 * overhang
    xs, ys, zs = graded(0.0, length, hx), [0.0, width], graded(0.0, thickness, thickness / layers)
    nx, nz = len(xs) - 1, len(zs) - 1
    at = {(i, j, k): m.point(x, y, z) for k, z in enumerate(zs) for j, y in enumerate(ys) for i, x in enumerate(xs)}
    # density, expansion, nu, E, reference stress, ft; law 1 (xi1, alpha1, xi2, alpha2, Gf, p);
    # retention 1 (beta); shear stress 1; closing 1; band option 1 (width); 2 cracks (angle)
    m.record("<NLMM102>", vw.record("concrete", "ddddddiddddddidiiidid", 0.0, 0.0, 0.2, 30000.0, 30.0, 2.0, 1, 0.2,
                                    0.5, 0.5, 0.2, 0.1, 1.0, 1, 0.1, 1, 1, 1, hx, 2, 1.0))
    m.record("<LINEAR_ISOTROPIC_MATERIALS>", vw.lin_iso("plate", 0.0, 0.0, 30000.0, 0.2))
    m.record("<NLMM201>", vw.record("bars", "d" * 9, 0.0, 0.0, 0.0025, 500.0, 0.02, 500.0, 0.1, 600.0, 4.0))
    m.record("<CROSS_SECTION_AREAS>", vw.record("bar line", "d", bars))
    mid = nx // 2
    plate = {mid - 1, mid}

    def hexa(i, k):
        return [at[(i, 0, k)], at[(i + 1, 0, k)], at[(i + 1, 1, k)], at[(i, 1, k)],
                at[(i, 0, k + 1)], at[(i + 1, 0, k + 1)], at[(i + 1, 1, k + 1)], at[(i, 1, k + 1)]]

    concrete_cells = [(i, k) for k in range(nz) for i in range(nx) if not (k == nz - 1 and i in plate)]
    for i, k in concrete_cells:
        m.element(hexa(i, k))
    m.element_property(1, len(concrete_cells), SOLID_HEXA, NLMM102, 1, 0, 0)
    first = len(m.elements) + 1
    for i in sorted(plate):
        m.element(hexa(i, nz - 1))
    m.element_property(first, len(m.elements), SOLID_HEXA, LIN_ISO, 1, 0, 0)
    first = len(m.elements) + 1
    for y in (width / 4.0, 3.0 * width / 4.0):
        line = [m.point(x, y, thickness - d) for x in xs]
        for i in range(nx):
            m.element([line[i], line[i + 1]])
    m.element_property(first, len(m.elements), EMB_CABLE_3D, NLMM201, 1, 2, 1)  # _CS_AREA
    left, right = int(round(overhang / hx)), int(round((length - overhang) / hx))
    fix = {at[(left, 0, 0)]: "111000", at[(left, 1, 0)]: "101000", at[(right, 0, 0)]: "011000",
           at[(right, 1, 0)]: "001000"}
    lc = m.load_case("push")
    for i in (mid - 1, mid, mid + 1):
        for j in (0, 1):
            fix[at[(i, j, nz)]] = "001000"
            lc.record("<PRESCRIBED_DISPLACEMENTS>", vw.record(None, "iid", at[(i, j, nz)], 3, -1.0))
    for p, f in sorted(fix.items()):
        m.support(p, f)
    for k, v in enumerate(ramp(step, end), start=1):
        m.combination("step %d" % k, [(1, v)])
    my = section_moment(width, thickness, [(2.0 * bars, d)], 30.0, 500.0, bar_yield=True)
    return Job(m, end, ("P/(4 My/L)", 4.0 * my / span, 1.0, False))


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
    "shear_2400x400_no_stirrups": (shear_beam, (2400.0, 100.0, 400.0, 200.0, 340.0, 1360.0, 23.0, 1.58, 50.0, 5.0,
                                                0.1)),
    "portal_2000x1500_push": (portal_frame, (200.0, 300.0, 1500.0, 2000.0, 314.0, 402.0, 50.0, 20.0, 0.5)),
    "fibre_column_1500_cyclic": (cyclic_column, (1500.0, 300.0, 4, 201.0, 270000.0, (5.0, 10.0, 20.0, 30.0),
                                                 1.0 / 3.0)),
    "solid_strip_1600x150": (solid_strip, (1600.0, 50.0, 200.0, 150.0, 50.0, 5, 78.5, 125.0, 15.0, 0.25)),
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
