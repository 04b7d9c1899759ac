#!/usr/bin/env python3
"""Models of the dynamic, modal, spring, interface and fibre half, written from docs/ alone
(volde_writer.py and data-file.md), run, printed with volde_results.py and each printout
checked against a closed form.

    python3 docs_reader_models.py DOCS_DIR VOLDE_EXE WORK_DIR

Prints one line per model, "name ok" or "name FAIL ...", and ends with status 1 on any
failure.
"""
import math
import os
import subprocess
import sys

DOCS, VOLDE, WORK = (os.path.abspath(a) for a in sys.argv[1:4])
sys.path.insert(0, DOCS)
import volde_writer as vw  # noqa: E402
from docs_runner import run_and_print  # noqa: E402

LIN_ISO, CS_AREA, CS_2D, CS_3D, LAM_THICK = 1, 2, 3, 4, 5
TRUSS_2D, FRAME_2D, BEAM_3D, INTERFACE_LINE_2D, INTERFACE_SURFACE = 1, 3, 8, 27, 30
NLMM201, NLMM301, NLMM303, NLMM305, NLMM306, FIB_MESH = 27, 34, 36, 38, 39, 48
NLSMM101 = 2


class Failure(Exception):
    pass


def near(what, got, expected, tol):
    if not abs(got - expected) <= tol * max(abs(expected), 1e-300):
        raise Failure("%s: %.17g, expected %.17g" % (what, got, expected))


def run(job, m):
    """Writes and runs the job, then returns the lines volde_results.py prints."""
    return run_and_print(DOCS, VOLDE, WORK, job, m, Failure)


def named(line, start):
    """The "name value" pairs of a line from word `start` on."""
    w = line.split()
    return {w[k]: float(w[k + 1]) for k in range(start, len(w) - 1, 2)}


def dof_lines(lines, header):
    """{(point, dof name): {"value": v, other names: ...}} of the dof lines after `header`."""
    out, inside = {}, False
    for line in lines:
        w = line.split()
        if line == header:
            inside = True
        elif inside and len(w) >= 3 and w[0].isdigit():
            values = named(line, 3)
            values["value"] = float(w[2])
            out[(int(w[0]), w[1])] = values
        elif inside:
            break
    if not out:
        raise Failure("no lines after " + header)
    return out


# A bar along x2 from the fixed point 1 to point 2, which moves along x2 only: one free
# dof, stiffness k = E A / L, and at it the mass rho A L / 3 of the consistent bar mass.
E, A, L, RHO = 1000.0, 1.0, 1.0, 3.0
K, MASS = E * A / L, RHO * A * L / 3.0


def bar(title, analysis, density=RHO):
    m = vw.Model(title)
    m.main["ANALYSIS_TYPE"] = analysis
    m.record("<LINEAR_ISOTROPIC_MATERIALS>", vw.lin_iso("m", density, 0.0, E, 0.0))
    m.record("<CROSS_SECTION_AREAS>", vw.record("a", "d", A))
    p1, p2 = m.point(0, 0, 0), m.point(0, L, 0)
    m.support(p1, "011000")
    m.support(p2, "001000")
    m.element([p1, p2])
    m.element_property(1, 1, TRUSS_2D, LIN_ISO, 1, CS_AREA, 1)
    return m


def newmark_first_step():
    """Average acceleration (beta 1/4, gamma 1/2) from rest under P over dt: the effective
    stiffness k + 4 m / dt^2 gives u1, then v1 = 2 u1 / dt and a1 = 4 u1 / dt^2 (velocities
    and accelerations differ, so a swap shows); the reaction at the fixed end is
    -k u1 + (rho A L / 6) a1, the spring and the coupling mass of the bar."""
    m = bar("Newmark first step", 2)
    m.record("<RAYLEIGH_DAMPING_FACTORS>", vw.record(None, "iidd", LIN_ISO, 1, 0.0, 0.0))
    P, dt = 41.0, 0.01
    lc = m.load_case("pull")
    lc.record("<POINT_LOADS>", vw.point_load(2, [0, P, 0, 0, 0, 0]))
    m.combination("step 1", [(1, 1.0)], duration=dt)
    dofs = dof_lines(run("newmark", m), "newmark_dr.bin record 1")
    u1 = P / (K + 4.0 * MASS / dt ** 2)
    v1, a1 = 2.0 * u1 / dt, 4.0 * u1 / dt ** 2
    got = dofs[(2, "u2")]
    near("u1", got["value"], u1, 1e-12)
    near("v1", got["velocity"], v1, 1e-12)
    near("a1", got["acceleration"], a1, 1e-12)
    fixed = dofs[(1, "u2")]
    near("reaction", fixed["reaction"], -K * u1 + RHO * A * L / 6.0 * a1, 1e-12)
    near("velocity of the support", fixed["velocity"] + 1.0, 1.0, 1e-15)
    near("acceleration of the support", fixed["acceleration"] + 1.0, 1.0, 1e-15)


def one_mode():
    """The bar's one mode: lambda = k / m, f = sqrt(k / m) / 2 pi, the mass-normalised
    shape +-1 / sqrt(m), and every participation ratio of the load case 1 (a force at the
    free dof) and their sums 1."""
    m = bar("one mode", 3)
    m.dynamic["TYPE_OF_VIBRATION_MODES"] = 1
    m.record("<FREQUENCY_RANGES>", vw.record(None, "didd", 0.0, 1, 0.0, 0.0))
    m.static_participation = [1]
    m.dynamic_participation = [1]
    lc = m.load_case("pull")
    lc.record("<POINT_LOADS>", vw.point_load(2, [0, 5.0, 0, 0, 0, 0]))
    lines = run("one_mode", m)
    heads = [line for line in lines if line.startswith("one_mode_vm.bin mode ")]
    if len(heads) != 1:
        raise Failure("modes printed: %d" % len(heads))
    mode = named(heads[0], 3)
    near("lambda", mode["lambda"], K / MASS, 1e-12)
    near("omega", mode["omega"], math.sqrt(K / MASS), 1e-12)
    near("frequency", mode["frequency"], math.sqrt(K / MASS) / (2 * math.pi), 1e-12)
    near("shape", abs(dof_lines(lines, heads[0])[(2, "u2")]["value"]), 1.0 / math.sqrt(MASS), 1e-12)
    ratios = [line for line in lines if "participation load case 1 mode 1" in line]
    if sorted(r.split()[0] for r in ratios) != ["dynamic", "static"]:
        raise Failure("participation lines: %s" % ratios)
    for r in ratios:
        near(r.split()[0] + " ratio", named(r, 7)["ratio"], 1.0, 1e-8)
        near(r.split()[0] + " sum", named(r, 7)["sum"], 1.0, 1e-8)


def nonlinear(m, factors):
    m.main.update(MATERIALLY_NONLINEAR_PROBLEM=1, CONVERGENCE_CRITERION=2, TOLERANCE_IN_EACH_COMBINATION=1e-10,
                  MAXIMUM_NUMBER_OF_ITERATIONS_IN_EACH_COMBINATION=10)
    for k, f in enumerate(factors, start=1):
        m.combination("c%d" % k, [(1, f)])


def point_spring_force():
    """A one-sided _NLSMM101 spring (k_s, plateau far off) at the bar's end along x2,
    orientation 1 (acting while the end moves along +x2): under P the end moves
    u = P / (k + k_s), the spring carries k_s u and the fixed end takes -k u."""
    m = bar("point spring", 1, density=0.0)
    ks, P = 3000.0, 40.0
    m.record("<NLSMM101>", vw.record("soil", "dddi", ks, 1e6, 1.0, 2))
    m.record("<POINT_SPRINGS>", vw.record(None, "iiiiciccii", 0, 0, 0, 2, ord("G"), 2, 1, 1, NLSMM101, 1))
    lc = m.load_case("pull")
    lc.record("<POINT_LOADS>", vw.point_load(2, [0, P, 0, 0, 0, 0]))
    nonlinear(m, [0.5, 1.0])
    lines = run("spring", m)
    for c, f in ((1, 0.5), (2, 1.0)):
        u = f * P / (K + ks)
        near("u", dof_lines(lines, "spring_dr.bin record %d" % c)[(2, "u2")]["value"], u, 1e-12)
        at = lines.index("spring_NLSMM101_HD.bin combination %d" % c)
        if not lines[at + 1].startswith("point spring 1 state "):
            raise Failure("spring line: " + lines[at + 1])
        spring = named(lines[at + 1], 3)
        near("spring displacement", spring["displacement"], u, 1e-12)
        near("spring force", spring["force"], ks * u, 1e-12)
        near("reaction", dof_lines(lines, "spring_dr.bin record %d" % c)[(1, "u2")]["reaction"], -K * u, 1e-12)


def line_spring_force():
    """A plane-stress square (side 1, E, nu 0) held along x2 only by a bed of _NLSMM103
    springs (a straight table, k per unit length, acting both ways, along the edge's
    normal in the plane) on its edge at x2 = 0 and pulled by q
    per unit length on the opposite edge: the bed moves q / k and each of the three
    points of the spring's rule carries q."""
    k, q = 5000.0, 20.0
    m = vw.Model("bed")
    m.record("<LINEAR_ISOTROPIC_MATERIALS>", vw.lin_iso("m", 0.0, 0.0, E, 0.0))
    m.record("<LAMINATE_THICKNESSES>", vw.record("t", "d", 1.0))
    m.record("<NLSMM103>", vw.record("bed", "iidd", 0, 1, 1.0, k))
    pts = [m.point(0, x2, x3) for x2, x3 in ((0, 0), (1, 0), (1, 1), (0, 1))]
    for p in (pts[0], pts[3]):
        m.support(p, "001000")
    m.element(pts)
    m.element_property(1, 1, 10, LIN_ISO, 1, LAM_THICK, 1)
    m.record("<LINE_SPRINGS>", vw.record(None, "iiiiiicicccccI", 0, 0, 0, 1, 0, 4, ord("E"), 3, 1, 1, 1, 0, 4, [1]))
    lc = m.load_case("pull")
    lc.record("<EDGE_LOADS>", vw.edge_load(1, 0, 2, "G", 2, 1, [q]))
    nonlinear(m, [1.0])
    lines = run("bed", m)
    near("bed displacement", dof_lines(lines, "bed_dr.bin record 1")[(1, "u2")]["value"], q / k, 1e-10)
    at = lines.index("bed_NLSMM103_HD.bin combination 1")
    for j in range(1, 4):
        if not lines[at + j].startswith("line spring 1 point %d state " % j):
            raise Failure("line spring line: " + lines[at + j])
        spring = named(lines[at + j], 5)  # along the edge's normal, either way
        near("bed force", abs(spring["force"]), q, 1e-10)
        near("bed spring displacement", abs(spring["displacement"]), q / k, 1e-10)


def interface_pair(title, block, material, kind, press=0.0):
    """A 2-D line interface (width 1, length 1 along x2) of `material` between two fixed
    points a1, a2 and two points b1, b2 slid along the line by load case 1 (1 per unit
    factor) and, with press, pushed across it by -press each: a normal stress of -2 press
    per unit factor."""
    m = vw.Model(title)
    m.record(block, material)
    m.record("<LAMINATE_THICKNESSES>", vw.record("w", "d", 1.0))
    a1, a2, b1, b2 = m.point(0, 0, 0), m.point(0, 1, 0), m.point(0, 0, 0), m.point(0, 1, 0)
    for p in (a1, a2):
        m.support(p, "011000")
    for p in (b1, b2):
        m.support(p, "010000")
    m.element([a1, a2, b1, b2])
    m.element_property(1, 1, INTERFACE_LINE_2D, kind, 1, LAM_THICK, 1)
    lc = m.load_case("slide")
    for p in (b1, b2):
        lc.record("<PRESCRIBED_DISPLACEMENTS>", vw.record(None, "iid", p, 2, 1.0))
        if press:
            lc.record("<POINT_LOADS>", vw.point_load(p, [0, 0, -press, 0, 0, 0]))
    return m, (b1, b2)


def interface_points(lines, job, keyword, c, count=2):
    """The named values of the `count` record lines of combination c."""
    at = lines.index("%s_%s_HD.bin combination %d" % (job, keyword, c))
    got = lines[at + 1:at + 1 + count]
    if not all(line.startswith("element 1 point %d " % k) for k, line in enumerate(got, 1)):
        raise Failure("interface lines: %s" % got)
    return [named(line, 4) for line in got]


def interface_slip():
    """A 2-D line interface of _NLMM301 bond between two fixed points and two points slid
    along the line by s: every point of the rule reads slip s and the bond stress of the
    law, (s1 / s2)^alpha tau_max s / s1 on the first branch and tau_max (s / s2)^alpha on
    the rising one; the slid points' reactions carry the stress times the area."""
    s1, s2, tau, alpha, beta, kn = 0.1, 1.0, 10.0, 0.4, 0.2, 1000.0
    m, (b1, b2) = interface_pair("bond", "<NLMM301>", vw.record("bond", "dddddd", s1, s2, tau, alpha, beta, kn),
                                 NLMM301)
    slips = (0.05, 0.5)
    nonlinear(m, slips)
    lines = run("bond", m)
    for c, s in enumerate(slips, start=1):
        expected = (s1 / s2) ** alpha * tau * s / s1 if s <= s1 else tau * (s / s2) ** alpha
        for v in interface_points(lines, "bond", "NLMM301", c):
            near("slip", abs(v["slip"]), s, 1e-12)
            near("stress", v["stress"] * math.copysign(1.0, v["slip"]), expected, 1e-12)
            near("largest slip", v["largest_slip"], s, 1e-12)
        dofs = dof_lines(lines, "bond_dr.bin record %d" % c)
        near("reactions", dofs[(b1, "u2")]["reaction"] + dofs[(b2, "u2")]["reaction"], expected, 1e-10)


def cyclic_bond():
    """_NLMM303 (stresses in MPa) slid to s1 / 2, onto the plateau and back by 0.02: the
    rising branch f + (tau1 - f) (s / s1)^alpha from the friction level f = 0.00645 MPa
    (|tau_f| above it), tau1 on the plateau, then the unloading line from the reversal
    (0.5, tau1) with K_un (steeper than the secant to -0.0068): tau1 - 0.02 K_un, the
    reversal counted; no damage, the reference energy 1.2 times the area under the
    envelope to s3."""
    alpha, s1, s2, tau1, s3, tauf, kun = 0.4, 0.1, 1.0, 10.0, 2.0, 2.0, 200.0
    m, (b1, b2) = interface_pair("cyclic bond", "<NLMM303>", vw.record(
        "bond", "d" * 10, alpha, s1, s2, tau1, s3, tauf, kun, 1000.0, 0.0, 0.0), NLMM303)
    nonlinear(m, (0.05, 0.5, 0.48))
    lines = run("cyclic", m)
    f = 0.00645
    area = tau1 * s1 / (alpha + 1) + tau1 * (s2 - s1) + (tau1 - tauf) * (s3 - s2) / 2 + tauf * (s3 - s2)
    for c, s, tau, rule, reversals in ((1, 0.05, f + (tau1 - f) * 0.5 ** alpha, 1, 0), (2, 0.5, tau1, 1, 0),
                                       (3, 0.48, tau1 - 0.02 * kun, 3, 1)):
        for v in interface_points(lines, "cyclic", "NLMM303", c):
            near("slip", v["slip"], s, 1e-12)
            near("stress", v["stress"], tau, 1e-12)
            near("secant", v["secant"], tau / s, 1e-12)
            near("rule", v["rule"], rule, 0)
            near("positive count", v["positive_count"] + 1, reversals + 1, 0)
            near("reversal slip", v["last_reversal_slip"] + 1, 1.5 if reversals else 1, 1e-15)
            near("reversal stress", v["last_reversal_stress"] + 1, tau1 + 1 if reversals else 1, 1e-15)
            near("damage", v["damage_positive"] * v["damage_negative"], 1.0, 0)
            near("reference energy", v["energy_reference"], 1.2 * area, 1e-12)
        dofs = dof_lines(lines, "cyclic_dr.bin record %d" % c)
        near("reactions", dofs[(b1, "u2")]["reaction"] + dofs[(b2, "u2")]["reaction"], tau, 1e-10)


def friction_bond():
    """_NLMM305 slid by s while pushed across by a normal stress sn = k_n w_n < 0: the
    strength tau0 - tan(phi) sn, the bond stress on the first branch and on the rising
    one as for _NLMM301 with that strength. Then a surface interface (2 x 1 in x1-x2)
    slid along x1 within the first branch: whatever the in-plane axes of its points, the
    two slips and the two stresses add up to s and to the first branch's stress."""
    slin, speak, tau0, phi, alpha, beta, kn = 0.1, 1.0, 5.0, 0.5, 0.4, 0.2, 1000.0
    law = vw.record("bond", "d" * 7, slin, speak, tau0, phi, alpha, beta, kn)
    press = 3.0
    m, (b1, b2) = interface_pair("friction bond", "<NLMM305>", law, NLMM305, press)
    slips = (0.05, 0.5)
    nonlinear(m, slips)
    lines = run("friction", m)
    for c, s in enumerate(slips, start=1):
        sn = -2 * press * s
        strength = tau0 - math.tan(phi) * sn
        tau = strength * (slin / speak) ** alpha * s / slin if s <= slin else strength * (s / speak) ** alpha
        for v in interface_points(lines, "friction", "NLMM305", c):
            near("slip", v["slip"], s, 1e-12)
            near("stress", v["stress"], tau, 1e-12)
            near("largest slip", v["largest_slip"], s, 1e-12)
            near("stress at the largest slip", v["stress_at_largest_slip"], tau, 1e-12)
            near("normal stress", v["normal_stress"], sn, 1e-12)
            near("opening", v["opening"], sn / kn, 1e-12)
            near("strength", v["strength"], strength, 1e-12)
    m = vw.Model("friction surface")
    m.record("<NLMM305>", law)
    face = [(0, 0, 0), (2, 0, 0), (2, 1, 0), (0, 1, 0)]
    held, slid = [m.point(*x) for x in face], [m.point(*x) for x in face]
    for p in held:
        m.support(p, "111000")
    for p in slid:
        m.support(p, "110000")
    m.element(held + slid)
    m.element_property(1, 1, INTERFACE_SURFACE, NLMM305, 1, 0, 0)
    lc = m.load_case("slide")
    for p in slid:
        lc.record("<PRESCRIBED_DISPLACEMENTS>", vw.record(None, "iid", p, 1, 0.6))
        lc.record("<PRESCRIBED_DISPLACEMENTS>", vw.record(None, "iid", p, 2, 0.8))
        lc.record("<POINT_LOADS>", vw.point_load(p, [0, 0, -press, 0, 0, 0]))
    s = 0.08
    nonlinear(m, [s])
    sn = -4 * press * s / 2.0  # four corners of a face of area 2
    slope = (tau0 - math.tan(phi) * sn) * (slin / speak) ** alpha / slin
    for v in interface_points(run("frsurf", m), "frsurf", "NLMM305", 1, 4):
        near("surface slip", math.hypot(v["slip_1"], v["slip_2"]), s, 1e-12)
        for j in (1, 2):
            near("surface stress %d" % j, v["stress_%d" % j], slope * v["slip_%d" % j], 1e-12)
        near("surface normal stress", v["normal_stress"], sn, 1e-12)


def cyclic_friction():
    """_NLMM306 slid by s while pushed across by sn < 0: the slip path a = s sets the
    friction coefficient (k_mu a_p / mu_p = 2: mu = mu_p (2 eta - eta^2), eta = a / a_p),
    the strength tau_c - mu sn, the linear branch tau1 s / s1 (tau1 = strength
    (s1 / s2)^alpha, its slope the tangent) and the rising one strength (s / s2)^alpha."""
    s1, s2, tauc, alpha, beta, kmu, mup, ap, rmu, kn = 0.1, 1.0, 5.0, 0.4, 0.2, 1.0, 0.5, 1.0, 0.5, 1000.0
    press = 3.0
    m, _ = interface_pair("cyclic friction", "<NLMM306>", vw.record(
        "friction", "d" * 10 + "s", s1, s2, tauc, alpha, beta, kmu, mup, ap, rmu, kn, "cyclic"), NLMM306, press)
    slips = (0.05, 0.5)
    nonlinear(m, slips)
    lines = run("cyclic306", m)
    for c, s in enumerate(slips, start=1):
        sn = -2 * press * s
        eta = s / ap
        mu = mup * (2 * eta - eta * eta)
        strength = tauc - mu * sn
        tau1 = strength * (s1 / s2) ** alpha
        tau, k = (tau1 * s / s1, tau1 / s1) if s <= s1 else (
            strength * (s / s2) ** alpha, alpha * strength / s2 * (s / s2) ** (alpha - 1))
        for v in interface_points(lines, "cyclic306", "NLMM306", c):
            near("state", v["state"], 1, 0)
            near("rule", v["rule"], 1, 0)
            near("slip", v["slip"], s, 1e-12)
            near("closure slip", v["closure_slip"] + 1, 1, 0)
            near("slip path", v["slip_path"], s, 1e-12)
            near("friction", v["friction"], mu, 1e-12)
            near("normal stress", v["normal_stress"], sn, 1e-12)
            near("opening", v["opening"], sn / kn, 1e-12)
            near("stress", v["stress"], tau, 1e-12)
            near("tangent", v["tangent"], k, 1e-12)


def fibre_beam():
    """One 3-D Timoshenko beam (L 1 along x1, one axial point) on a fibre section of
    _NLMM201 steel, b 0.1 along local axis 2 by h 0.2 along axis 3, as two fibrous
    elements of 2 x 2 points (fibres of 0.0025 at |z| = zi, zo = 0.05 (1 -+ 1/sqrt 3)),
    under a tip moment EI k about x2: the tip turns k; fibre sub-points run s2 fastest, so
    in the first fibrous element (z from 0 to 0.1 along s2) the stresses are E k zi, E k zo,
    E k zi, E k zo, in the second (z from -0.1 to 0) -E k zo, -E k zi, -E k zo, -E k zi."""
    m = vw.Model("fibre beam")
    m.main.update(ANALYSIS_TYPE=1)
    m.record("<NLMM201>", vw.record("steel", "ddddddddd", 7.85, 1e-5, 0.0015, 300, 0.0015, 300, 0.5, 300, 1))
    rule = [0, 0] + [1, 0, 0] * 5 + [0, 0, 0, 0]
    m.record("<NUMERICAL_INTEGRATION>", vw.record("one point", "i" * 21, *rule))
    p1, p2 = m.point(0, 0, 0), m.point(1, 0, 0)
    m.support(p1, "111111")
    m.element([p1, p2])
    section = [(-0.05, 0.0), (0.05, 0.0), (0.05, 0.1), (-0.05, 0.1), (-0.05, -0.1), (0.05, -0.1)]
    fm = m.fibrous_mesh([section], [[1, 2, 3, 4], [5, 6, 2, 1]], [vw.fibre_property(1, 2, NLMM201, 1)])
    m.element_property(1, 1, BEAM_3D, FIB_MESH, fm, 0, 0, 1, 1)
    Es, k = 200000.0, 0.01
    zo, zi = 0.05 * (1 + 1 / math.sqrt(3)), 0.05 * (1 - 1 / math.sqrt(3))
    EI = Es * 4 * 0.0025 * (zo * zo + zi * zi)
    lc = m.load_case("moment")
    lc.record("<POINT_LOADS>", vw.point_load(p2, [0, 0, 0, 0, EI * k, 0]))
    nonlinear(m, [1.0])
    lines = run("fibre", m)
    near("tip rotation", dof_lines(lines, "fibre_dr.bin record 1")[(2, "r2")]["value"], k, 1e-10)
    at = lines.index("fibre_NLMM201_HD.bin combination 1")
    for q, z in enumerate((zi, zo, zi, zo, -zo, -zi, -zo, -zi)):
        f, sub = q // 4 + 1, q % 4 + 1
        line = lines[at + 1 + q]
        head = "element 1 point 1 fibre %d sub %d s " % (f, sub)
        if not line.startswith(head):
            raise Failure("fibre line: " + line)
        near("fibre %d sub %d" % (f, sub), float(line[len(head):]), Es * k * z, 1e-9)


def differential_temperature():
    """A Frame2D cantilever along x2 (depth h), warmer by dT on its +x3 face (the side of
    its local axis 2): it bends to the curvature alpha dT / h towards -x3, tip u3 =
    -alpha dT L^2 / (2 h), tip r1 = -alpha dT L / h; the direction field (0 to 3) changes
    nothing."""
    alpha, dT, h, Lc = 1e-5, 20.0, 0.5, 3.0
    tips = []
    for direction in range(4):
        m = vw.Model("warm top")
        m.record("<LINEAR_ISOTROPIC_MATERIALS>", vw.lin_iso("c", 0.0, alpha, 30e9, 0.2))
        m.record("<FRAME_2D_CROSS_SECTIONS>", vw.record("s", "dddd", 0.15, 0, 3.125e-3, h))
        p1, p2 = m.point(0, 0, 0), m.point(0, Lc, 0)
        m.support(p1, "011100")
        m.element([p1, p2])
        m.element_property(1, 1, FRAME_2D, LIN_ISO, 1, CS_2D, 1)
        lc = m.load_case("warm top")
        lc.record("<DIFFERENTIAL_TEMPERATURE_VARIATION>", vw.record(None, "iiD", 1, direction, [dT]))
        dofs = dof_lines(run("warm%d" % direction, m), "warm%d_dr.bin record 1" % direction)
        tips.append((dofs[(2, "u3")]["value"], dofs[(2, "r1")]["value"]))
    for u3, r1 in tips:
        near("tip u3", u3, -alpha * dT * Lc ** 2 / (2 * h), 1e-10)
        near("tip r1", r1, -alpha * dT * Lc / h, 1e-10)
    # A Frame3D cantilever along x1 (axes 2, 3 = x2, x3) warmer on the positive side of
    # the axis the direction names: the tip moves against that axis.
    h2, h3 = 0.3, 0.5
    for direction, dof, depth in ((2, "u2", h2), (3, "u3", h3)):
        m = vw.Model("warm side")
        m.record("<LINEAR_ISOTROPIC_MATERIALS>", vw.lin_iso("c", 0.0, alpha, 30e9, 0.2))
        m.record("<FRAME_3D_CROSS_SECTIONS>", vw.record("s", "d" * 11, 0.15, 0, 0, 1e-3, 3.125e-3, 1.125e-3, 0, 0,
                                                        h2, h3, 0.0))
        p1, p2 = m.point(0, 0, 0), m.point(Lc, 0, 0)
        m.support(p1, "111111")
        m.element([p1, p2])
        m.element_property(1, 1, 4, LIN_ISO, 1, CS_3D, 1)
        lc = m.load_case("warm side")
        lc.record("<DIFFERENTIAL_TEMPERATURE_VARIATION>", vw.record(None, "iiD", 1, direction, [dT]))
        job = "warm3d%d" % direction
        near("3-D tip " + dof, dof_lines(run(job, m), job + "_dr.bin record 1")[(2, dof)]["value"],
             -alpha * dT * Lc ** 2 / (2 * depth), 1e-10)


def fibre_beam_refuses_temperature():
    """A temperature load on a fibre beam stops the run with the message of the docs."""
    m = vw.Model("warm fibres")
    m.record("<NLMM201>", vw.record("steel", "ddddddddd", 7.85, 1e-5, 0.0015, 300, 0.0015, 300, 0.5, 300, 1))
    p1, p2 = m.point(0, 0, 0), m.point(1, 0, 0)
    m.support(p1, "111111")
    m.element([p1, p2])
    section = [(-0.05, -0.1), (0.05, -0.1), (0.05, 0.1), (-0.05, 0.1)]
    fm = m.fibrous_mesh([section], [[1, 2, 3, 4]], [vw.fibre_property(1, 1, NLMM201, 1)])
    m.element_property(1, 1, BEAM_3D, FIB_MESH, fm, 0, 0)
    lc = m.load_case("warm")
    lc.record("<TEMPERATURE_VARIATION>", vw.record(None, "iD", 1, [10.0]))
    nonlinear(m, [1.0])
    m.write(os.path.join(WORK, "warm_fibres"))
    r = subprocess.run([VOLDE, "warm_fibres"], cwd=WORK, capture_output=True, text=True)
    if r.returncode == 0 or "the temperature load cannot be applied." not in r.stderr:
        raise Failure("not refused: status %d, %s" % (r.returncode, r.stderr[-1000:]))


def thermal_temperatures_into_stresses():
    """The modelling guide's way from a thermal run to a stress run: a bar of four thermal
    hexahedra held at 100 and 20 over its length 4; the temperatures the reader prints per
    point, less the stress-free 20, written per node into <TEMPERATURE_VARIATION> records of
    a bar of hexahedra on the same points (alpha 1e-5), held at x = 0 only: the linear field
    is free of stress, and the free end moves by alpha times the integral of dT, 1.6e-3."""
    n, length = 4, 4.0

    def bar_on_points(m):
        pts = {}
        for i in range(n + 1):
            for j in (0, 1):
                for k in (0, 1):
                    pts[i, j, k] = m.point(length * i / n, float(j), float(k))
        elems = [[pts[i + a, b, c] for c in (0, 1) for a, b in ((0, 0), (1, 0), (1, 1), (0, 1))] for i in range(n)]
        for e in elems:
            m.element(e)
        return pts, elems

    t = vw.Model("wall, thermal")
    t.main["ANALYSIS_TYPE"] = 5  # _THERMAL_STEADY_STATE
    t.record("<THERMAL_ISOTROPIC_MATERIALS>", vw.record("c", "ddd", 0.0, 1.5, 0.0))
    pts, elems = bar_on_points(t)
    t.element_property(1, n, 25, 49, 1, 0, 0)  # _SOLID_HEXA_THERMAL, _THERMAL_ISO
    lc = t.load_case("fire")
    for (i, j, k), p in pts.items():
        if i in (0, n):
            t.record("<BOUNDARY_WITH_FIXED_TEMPERATURES>", vw.struct.pack("<5i6b", 0, 1, 1, p, 0, 1, 0, 0, 0, 0, 0))
            lc.record("<PRESCRIBED_POINT_TEMPERATURES>", vw.record(None, "iid", p, 1, 100.0 if i == 0 else 20.0))
    T = {int(w[0]): float(w[2]) for w in map(str.split, run("wall_t", t)) if len(w) >= 3 and w[1] == "T"}
    s = vw.Model("wall, stresses")
    s.record("<LINEAR_ISOTROPIC_MATERIALS>", vw.lin_iso("c", 0.0, 1e-5, 30e9, 0.2))
    pts, elems = bar_on_points(s)
    s.element_property(1, n, 24, LIN_ISO, 1, 0, 0)  # _SOLID_HEXA
    for (i, j, k), p in pts.items():
        if i == 0:
            s.support(p, "1" + ("1" if j == 0 else "0") + ("1" if k == 0 else "0") + "000")
    lc = s.load_case("temperatures")
    for e, nodes in enumerate(elems, start=1):
        lc.record("<TEMPERATURE_VARIATION>", vw.record(None, "iD", e, [T[p] - 20.0 for p in nodes]))
    dofs = dof_lines(run("wall_s", s), "wall_s_dr.bin record 1")
    for j in (0, 1):
        for k in (0, 1):
            near("u1 of the free end", dofs[(pts[n, j, k], "u1")]["value"], 1e-5 * 160.0, 1e-9)
    held = 30e9 * 1e-5 * 80.0  # the force of the hot end held
    for (i, j, k), p in pts.items():
        if i == 0 and abs(dofs[(p, "u1")]["reaction"]) > 1e-9 * held:
            raise Failure("reaction at point %d: %g of a free bar" % (p, dofs[(p, "u1")]["reaction"]))


failed = 0
for name, check in (("newmark_first_step", newmark_first_step), ("one_mode", one_mode),
                    ("point_spring_force", point_spring_force),
                    ("line_spring_force", line_spring_force), ("interface_slip", interface_slip),
                    ("cyclic_bond", cyclic_bond), ("friction_bond", friction_bond),
                    ("cyclic_friction", cyclic_friction),
                    ("fibre_beam", fibre_beam), ("differential_temperature", differential_temperature),
                    ("fibre_beam_refuses_temperature", fibre_beam_refuses_temperature),
                    ("thermal_temperatures_into_stresses", thermal_temperatures_into_stresses)):
    try:
        check()
        print(name, "ok")
    except (Failure, ValueError, KeyError, IndexError) as e:
        failed += 1
        print(name, "FAIL", str(e).replace("\n", " | "))
sys.exit(1 if failed else 0)
