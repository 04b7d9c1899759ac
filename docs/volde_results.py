#!/usr/bin/env python3
"""Print every result file of a volde job per point and direction, and the stresses.

    python3 volde_results.py JOB

reads JOB_gl.bin (points, supports, elements, their properties and compositions), rebuilds
the numbering of the free and prescribed dofs that the program uses (see result-files.md),
and prints each record of JOB_dr.bin, JOB_if.bin, JOB_tq.bin and JOB_iq.bin that exists:
one line per dof, "point name value" (with the reaction of a prescribed dof, and the
velocity and acceleration of a dynamic run). A modal analysis: each mode of JOB_vm.bin
(eigenvalue, frequency, errors, shape) and the participation ratios of JOB_vm.dat. Then,
from the history files JOB_NLMMnnn_HD.bin of a nonlinear run, per converged combination
one line per sampling point (layer, pattern component, fibre): "element E point K ...
name value ..." with the stresses, the cracks where the record holds them and the state
of the interface laws (_NLMM301 to _NLMM306: slips, openings, stresses, rules); from
JOB_NLSMMnnn_HD.bin the displacement and force of every nonlinear spring. Standard
library only.

Before its first line it warns, on the error stream, about every file it prints that is
not whole or not of the data file beside it: a file without its closing tag (the run that
wrote it stopped), and a file whose stamp (the CRC-32 and size of the data file the run
read, after the closing tag) is not that of JOB_gl.bin. A data or result file it cannot
read, or a missing one, ends it with one sentence and the status 1.
"""
import os
import re
import struct
import sys
import zlib

# dof mask (u1 u2 u3 r1 r2 r3) of element types 1..32, as result-files.md lists them
DOF_MASKS = [None,
             "011000", "111000", "011100", "111111", "011000", "111000", "011100", "111111",  # 1..8
             "011000", "011000", "100000", "011000", "011000", "011000", "011000", "011000",  # 9..16
             "001110", "001110", "111111", "111111", "111111", "111111", "111000", "111000",  # 17..24
             "100000", "111111", "011000", "111000", "111000", "111000", "000000", "000000"]  # 25..32
MECH_NAMES = ["u1", "u2", "u3", "r1", "r2", "r3"]

# Record layouts after the name of the material blocks 12..56, in block order ("Ld": an
# int32 m read just before and m doubles; "T2": m rows of two doubles; "S": a string).
MATERIAL_LAYOUTS = [
    "4d", "13d 1i", "1i 1d", "2d", "3d", "3d", "3d",  # blocks 12..18
    "6d 1i 6d 1i 1d 2i 1d 1i 1d", "6d 1i 6d 1i 1d 3i 1d 1i 1d",
    "6d 1i 7d 2i 2d 2i 1d 1i 2d 2i 1d 1i 1d 1i 6d", "5d 2i 3d 1i 1d 1i",
    "6d 1i 8d 1i 4d 1i 1d 1i 2d 2i 1d 1i 1d", "8d", "8d", "8d 1i", "4d 2i 2d 1i 3d", "8d 1i 5d",
    "9d 1i 6d 1i 1d 2i 1d 1i 1d", "8d 1i 6d 1i 6d 1d 2i 2d 2i 1d 1i 2d 2i 1d 1i 1d 1i 6d", "11d",
    "9d 1i 1d", "8d 1i 6d 1i 6d 2d 1i 4d 1i 1d 1i 2d 2i 1d 1i 1d", "3c 6d 1i 1d 1i 1d 1i Ld",
    "4c 7d 1i 1d 1i 7d 1i 1d 1i 1d 1i 5d", "1i 1d 3i 2d", "NLMM174", "7i", "9d", "10d", "9d",
    "13d 1i 1d", "1i 15d", "8d", "7d", "6d", "8d", "10d", "10d 8d S", "7d", "10d S", "1i 17d",
    "1d 1i 6d 1d 1i T2 1d", "1i 2d 1i 1d 1i 2d", "9d 1i 5d", "FRC"]


class Unreadable(Exception):
    """A file the reader cannot read, in one sentence."""


# The file being read, named by the sentence of a file that does not follow its layout.
READING = [None]


class Output:
    """The lines printed, written to standard output in chunks: one write per few
    thousand lines instead of one per line (most of the time on a large history file)."""

    def __init__(self):
        self.lines = []

    def __call__(self, line):
        self.lines.append(line)
        if len(self.lines) >= 8192:
            self.flush()

    def flush(self):
        if self.lines:
            sys.stdout.write("\n".join(self.lines) + "\n")
            self.lines = []
        sys.stdout.flush()


out = Output()


def file_bytes(path):
    READING[0] = os.path.basename(path)
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError as e:
        raise Unreadable("%s cannot be read: %s." % (os.path.basename(path), e.strerror or e))


class Reader:
    def __init__(self, data):
        self.data, self.pos = data, 0
        self.where = "the opening tag"  # the last tag asked for

    def take(self, fmt):
        values = struct.unpack_from("<" + fmt, self.data, self.pos)
        self.pos += struct.calcsize("<" + fmt)
        return values

    def i32(self):
        return self.take("i")[0]

    def string(self):
        n = self.i32()
        text = self.data[self.pos:self.pos + n].decode("latin-1")
        self.pos += n + 1
        return text

    def tag(self, expected):
        at, self.where = self.pos, expected
        if self.string() != expected:
            raise Unreadable("%s is damaged or not a data file of volde: %s is not at byte %d."
                             % (READING[0], expected, at))

    def block(self, tag):
        self.i32()  # header word
        self.tag(tag)

    def layout(self, layout):
        last = 0
        for item in layout.split():
            if item == "Ld":
                self.take("%dd" % last)
            elif item == "T2":
                self.take("%dd" % (2 * last))
            elif item == "S":
                self.string()
            else:
                n, t = int(item[:-1]), item[-1]
                values = self.take("%d%s" % (n, {"d": "d", "i": "i", "c": "B"}[t]))
                last = values[-1]

    def material(self, layout):
        self.string()
        if layout == "NLMM174":
            curves, _ = self.take("2i")
            for _ in range(curves):
                self.string()
                self.take("2d")
                self.take("%dd" % (2 * self.i32()))
            q = self.i32()
            self.take("%dd" % (q + 2 + 4 * q))
        elif layout == "FRC":
            self.take("2d")
            self.i32()
            self.take("2d")
            self.take("%dd" % {1: 4, 2: 6, 3: 7, 4: 4, 5: 8}[self.i32()])
        else:
            self.layout(layout)

    def records(self, tag, one):
        self.block(tag)
        return [one() for _ in range(self.i32())]


class Mesh:
    """What the readers below take from <job>_gl.bin."""


def read_model(job, data):
    """Points, supports, elements, their properties and the compositions of <job>_gl.bin
    (its bytes `data`)."""
    r = Reader(data)
    try:
        return read_mesh(r)
    except (struct.error, ValueError, IndexError, KeyError, TypeError, OverflowError, MemoryError):
        raise Unreadable("%s_gl.bin is damaged or not a data file of volde: it ends early or leaves its layout "
                         "near byte %d, reading %s." % (os.path.basename(job), r.pos, r.where))


def read_mesh(r):
    m = Mesh()
    r.tag("<VOLDE_DATA_FILE_V4.0>")
    r.tag("<MESH>")
    r.block("<MAIN_PARAMETERS>")
    r.string()
    main = r.take("i2b6i2b3idid2id2i4bib4i")
    m.analysis, fibrous_meshes = main[0], main[5]
    r.block("<DYNAMIC_ANALYSIS_PARAMETERS>")
    r.take("i3d2i3d")
    r.records("<GROUP_NAMES>", r.string)
    m.points = r.records("<POINT_COORDINATES>", lambda: r.take("3d"))
    r.records("<AUXILIARY_VECTORS>", lambda: (r.string(), r.take("3d")))
    r.records("<COORDINATE_SYSTEMS>", lambda: (r.string(), r.take("3i")))
    r.records("<POINTS_WITH_SPECIAL_COORDINATE_SYSTEM>", lambda: r.take("5i"))
    supports = r.records("<SUPPORTS>", lambda: r.take("5i6b"))
    fixed_temps = r.records("<BOUNDARY_WITH_FIXED_TEMPERATURES>", lambda: r.take("5i6b"))
    r.records("<INTERNAL_POINT_LINKS>", lambda: r.take("6i6b"))
    spring_links = r.records("<INTERNAL_POINT_SPRING_LINKS>", lambda: r.take("5ibibii"))
    for layout in MATERIAL_LAYOUTS:
        r.i32()
        r.string()  # the block's tag
        for _ in range(r.i32()):
            r.material(layout)
    # per pattern the (kind, record) pairs of its components
    m.nlmm_patterns = r.records("<NLMM_PATTERNS>", lambda: (r.string(), pairs(r.take("%di" % (2 * r.i32())))))
    r.records("<RAYLEIGH_DAMPING_FACTORS>", lambda: r.take("2i2d"))
    r.records("<CROSS_SECTION_AREAS>", lambda: (r.string(), r.take("d")))
    r.records("<FRAME_2D_CROSS_SECTIONS>", lambda: (r.string(), r.take("4d")))
    r.records("<FRAME_3D_CROSS_SECTIONS>", lambda: (r.string(), r.take("11d")))
    r.records("<LAMINATE_THICKNESSES>", lambda: (r.string(), r.take("d")))
    r.records("<GEOMETRY_PATTERNS>", lambda: (r.string(), r.i32(), r.take("%di" % r.i32())))
    r.records("<FIBROUS_PATTERNS>", lambda: (r.string(), [r.string() for _ in range(r.i32())]))
    m.layer_properties = r.records("<LAYER_PROPERTIES>", lambda: (r.string(), r.take("4i")))
    m.layer_patterns = r.records("<LAYER_PATTERNS>", lambda: (r.string(), r.take("%di" % r.i32())))
    m.integrations = r.records("<NUMERICAL_INTEGRATION>", lambda: (r.string(), r.take("21i")))
    m.elements = r.records("<ELEMENT_NODES>", lambda: r.take("%di" % r.i32()))
    r.block("<FIBROUS_MESHES>")
    m.fibrous_meshes = []
    for _ in range(fibrous_meshes):
        r.tag("<FIBROUS_MESH_DESCRIPTION>")
        r.block("<FIBROUS_MESH_PARAMETERS>")
        r.i32()
        r.string()
        mother_nodes = r.i32()
        r.take("3d")
        r.block("<CROSS_SECTION_POINT_COORDINATES>")
        for _ in range(mother_nodes):
            r.take("%dd" % (2 * r.i32()))
        r.records("<FIBROUS_ELEMENT_NODES>", lambda: r.take("%di" % r.i32()))
        m.fibrous_meshes.append(r.records("<FIBROUS_ELEMENT_PROPERTIES>", lambda: r.take("8i")))
    m.properties = r.records("<ELEMENT_PROPERTIES>", lambda: r.take("12i"))
    r.records("<LINEAR_SPRING_MATERIALS>", lambda: (r.string(), r.take("d")))
    r.records("<NLSMM101>", lambda: (r.string(), r.take("3di")))
    r.records("<NLSMM102>", lambda: (r.string(), r.take("i7d")))
    r.records("<NLSMM103>", lambda: (r.string(), r.i32(), r.take("%dd" % (2 * r.i32()))))
    # springs: (spring material kind, integration record of line and surface springs)
    m.point_springs = [(p[8], 0) for p in r.records("<POINT_SPRINGS>", lambda: r.take("4ibibbii"))]
    m.line_springs = [(p[0][12], p[0][11]) for p in r.records(
        "<LINE_SPRINGS>", lambda: (r.take("6ibibbbbb"), r.take("%di" % r.i32())))]
    m.surface_springs = [(p[0][10], p[0][9]) for p in r.records(
        "<SURFACE_SPRINGS>", lambda: (r.take("5ibibbbb"), r.take("%di" % r.i32())))]
    m.spring_links = [(p[8], 0) for p in spring_links]
    m.thermal = m.analysis in (5, 6)
    m.supports = fixed_temps if m.thermal else supports
    return m


def pairs(values):
    return [(values[k], values[k + 1]) for k in range(0, len(values), 2)]


def property_of_elements(m, phase=1):
    """Per element (1-based; entry 0 unused) its property record, 0 for none: the last
    record of the phase that names the element."""
    prop_of = [0] * (len(m.elements) + 1)
    for k, p in enumerate(m.properties, start=1):
        lead, first_phase, last_phase, first, last, etype = p[:6]
        if first_phase != 0 and etype != 0 and first != 0 and first <= last and first_phase <= phase <= last_phase:
            for e in range(first, last + 1):
                prop_of[e] = k
    return prop_of


def dof_codes(m, phase=1):
    """Per point a string of six codes: F free, P prescribed, . absent."""
    prop_of = property_of_elements(m, phase)
    codes = [["."] * 6 for _ in m.points]
    for e, nodes in enumerate(m.elements, start=1):
        if prop_of[e]:
            mask = DOF_MASKS[m.properties[prop_of[e] - 1][5]]
            for point in nodes:
                for d in range(6):
                    if mask[d] == "1":
                        codes[point - 1][d] = "F"
    for s in m.supports:
        first_phase, last_phase, point = s[1], s[2], s[3]
        if first_phase <= phase <= last_phase:
            for d in range(6):
                if s[5 + d] == 1:
                    codes[point - 1][d] = "P"
    return ["".join(c) for c in codes]


def print_records(path, opening, codes, names, per_record, react_name, dynamic=False):
    """Every record of a file of the _dr.bin layout: int32 number, nF free, nP prescribed
    values, then (react_name) nP reactions; a dynamic run's record goes on with the
    velocities (nF free, nP prescribed), then the accelerations (nF, nP), printed at the
    end of the dof's line as "velocity v acceleration a"."""
    n_free = sum(c.count("F") for c in codes)
    n_presc = sum(c.count("P") for c in codes)
    if dynamic:
        per_record = 3 * n_free + 4 * n_presc
    data = file_bytes(path)
    head, closing = tagged(opening), tagged("</" + opening[1:])
    if not data.startswith(head):
        raise Unreadable("%s is damaged or not a result file: it does not open with %s."
                         % (os.path.basename(path), opening))
    size = 4 + 8 * per_record
    pos = len(head)
    while pos + size <= len(data) and not data.startswith(closing, pos):
        (number,) = struct.unpack_from("<i", data, pos)
        values = struct.unpack_from("<%dd" % per_record, data, pos + 4)
        pos += size
        out("%s record %d" % (os.path.basename(path), number))
        # the velocities and accelerations of free dof f are at vel + f and vel + nF + nP + f,
        # of prescribed dof p at vel + nF + p and vel + 2 nF + nP + p
        vel = n_free + 2 * n_presc
        f = p = 0
        for point, code in enumerate(codes, start=1):
            for d, c in enumerate(code):
                if c == "F":
                    line = "%d %s %.17g" % (point, names[d], values[f])
                    v, a = vel + f, vel + n_free + n_presc + f
                    f += 1
                elif c == "P":
                    line = "%d %s %.17g" % (point, names[d], values[n_free + p])
                    if react_name:
                        line += " %s %.17g" % (react_name, values[n_free + n_presc + p])
                    v, a = vel + n_free + p, vel + 2 * n_free + n_presc + p
                    p += 1
                else:
                    continue
                if dynamic:
                    line += " velocity %.17g acceleration %.17g" % (values[v], values[a])
                out(line)


# ---- stresses: the history files <job><kind>_HD.bin ------------------------------------

# Keyword of material kinds 1..49, as the data file numbers them (materials.md).
KIND_KEYWORDS = [None, "_LIN_ISO", "_LIN_ORTHO", "_LIN_INT_POINT", "_LIN_INT_LINE_2D", "_LIN_INT_LINE_3D",
                 "_LIN_INT_SURF"] + ["_NLMM%d" % k for k in (
                     101, 102, 104, 105, 111, 121, 122, 123, 124, 125, 141, 142, 145, 146, 151, 171, 172, 173, 174,
                     175, 201, 202, 210, 211, 220, 298, 299, 301, 302, 303, 304, 305, 306, 320, 401, 451, 501)] + [
                 "_FRC_MIXFRACTURE_2D", "_NLMM_PATT", "_FIB_PATT", "_LAY_PATT", "_FIB_MESH", "_THERMAL_ISO"]
LINEAR_KINDS = (1, 2, 3, 4, 5, 6, 49)                 # no history records
NLMM_PATT, LAY_PATT, FIB_MESH = 45, 47, 48             # compositions

# Per kind the record of one sampling point as result-files.md tabulates it: record bytes,
# byte offset and count of the f64 stresses, then what follows the stresses on the line:
# ("cracks", count offset, states offset), ("flags", offset of the cracked and crushed
# bytes) or ("failure", offset of the f64 failure index).
STRESS_RECORDS = {
    7: (400, 28, 3, ("cracks", 52, 64)),      # _NLMM101
    8: (576, 52, 6, ("cracks", 100, 112)),    # _NLMM102
    9: (835, 28, 3, ("cracks", 52, 64)),      # _NLMM104
    11: (1049, 52, 6, ("cracks", 148, 160)),  # _NLMM111
    12: (112, 28, 3, None),                   # _NLMM121
    13: (184, 52, 6, None),                   # _NLMM122
    14: (184, 52, 6, None),                   # _NLMM123
    15: (192, 52, 6, None),                   # _NLMM124
    16: (184, 52, 6, None),                   # _NLMM125
    17: (460, 28, 3, ("cracks", 112, 124)),   # _NLMM141
    18: (975, 28, 3, ("cracks", 192, 204)),   # _NLMM142
    19: (352, 24, 1, None),                   # _NLMM145
    21: (1237, 52, 6, ("cracks", 336, 348)),  # _NLMM151
    27: (92, 16, 1, None),                    # _NLMM201
    28: (352, 24, 1, None),                   # _NLMM202
    29: (168, 24, 1, None),                   # _NLMM210
    30: (512, 136, 3, None),                  # _NLMM211
    31: (184, 24, 1, None),                   # _NLMM220
    32: (42, 8, 1, ("flags", 40)),            # _NLMM298
    33: (40, 8, 1, None),                     # _NLMM299
    43: (32, 0, 3, ("failure", 24)),          # _NLMM501
}


# Interface laws: record bytes and the fields printed, (name, struct code, byte offset);
# the fields of a slip direction j (offset + (j - 1) x stride) get the suffix "_j" on a
# surface interface (two directions) and none on a line (one).
INTERFACE_RECORDS = {
    34: (32, [("slip", "d", 0), ("stress", "d", 8), ("largest_slip", "d", 16),  # _NLMM301
              ("stress_at_largest_slip", "d", 24)], [], 0),
    35: (28, [("state", "i", 0), ("opening", "d", 4), ("stress", "d", 12),       # _NLMM302
              ("largest_opening", "d", 20)], [], 0),
    36: (212, [("rule", "i", 0), ("positive_count", "i", 4), ("negative_count", "i", 8),  # _NLMM303
               ("slip", "d", 28), ("stress", "d", 36), ("secant", "d", 20), ("last_reversal_slip", "d", 124),
               ("last_reversal_stress", "d", 132), ("damage_positive", "d", 172), ("damage_negative", "d", 180),
               ("energy_positive", "d", 188), ("energy_negative", "d", 196), ("energy_reference", "d", 204)], [], 0),
    38: (88, [], [("slip", "d", 0), ("stress", "d", 16), ("largest_slip", "d", 32),  # _NLMM305
                  ("stress_at_largest_slip", "d", 48)], 8),
    39: (676, [("state", "i", 672), ("opening", "d", 16), ("normal_stress", "d", 56),  # _NLMM306
               ("slip_path", "d", 72), ("friction", "d", 80)],
         [("rule", "I", 88), ("slip", "d", 0), ("closure_slip", "d", 24), ("stress", "d", 40),
          ("tangent", "d", 648), ("last_reversal_slip", "d", 616), ("last_reversal_stress", "d", 632)], 8),
}
# fields after the directions: _NLMM305 its normal state, _NLMM306 the slip's direction on a surface
INTERFACE_TAILS = {38: [("normal_stress", "d", 64), ("strength", "d", 72), ("opening", "d", 80)],
                   39: [("direction", "d", 664)]}
INTERFACE_SURFACE = 30  # element type of the surface interface


def interface_fields(kind, etype):
    """(name, struct code, byte offset) of every field printed for a record of an
    interface law on an element of type etype."""
    _, common, per_direction, stride = INTERFACE_RECORDS[kind]
    surface = etype == INTERFACE_SURFACE
    fields = list(common)
    for j in (1, 2) if surface else (1,):
        fields += [(name + ("_%d" % j if surface else ""), t, o + (j - 1) * stride) for name, t, o in per_direction]
    tail = INTERFACE_TAILS.get(kind, [])
    return fields + [f for f in tail if surface or f[0] != "direction"]


def line_dimension(etype):
    """1, 2 or 3: the directions of an element type's rule."""
    if etype <= 8 or etype in (14, 27, 28, 31, 32):
        return 1
    return 3 if 21 <= etype <= 25 else 2


def rule_points(m, prop, dim):
    """Sampling points of an element property's rule: the G counts of its
    <NUMERICAL_INTEGRATION> record along s1..s(dim), 2 per direction without one."""
    rule = prop[11]
    n = 1
    for d in range(dim):
        n *= m.integrations[rule - 1][1][2 + d] if rule else 2
    return n


class Doubles(dict):
    """struct.Struct of n doubles, made once per n."""

    def __missing__(self, n):
        self[n] = struct.Struct("<%dd" % n)
        return self[n]


DOUBLES = Doubles()
STRESS_FORMATS = {}


def stress_format(etype, where, kind, n):
    """The format "name %.17g ..." of the stresses of a record of n values that are
    printed, and their number (the first ones, as many as they have names)."""
    key = (etype, where, kind, n)
    if key not in STRESS_FORMATS:
        names = stress_names(etype, where, kind, n)[:n]
        STRESS_FORMATS[key] = (" ".join("%s %%.17g" % name for name in names), len(names))
    return STRESS_FORMATS[key]


def stress_names(etype, where, kind, n):
    """Names of the n stresses of a record: plane elements (in x2-x3) s22 s33 s23 and, in
    the six-value records of plane strain, s11; solids s11 s22 s33 s23 s13 s12; shell layers
    sx sy sxy in the element's axes x' y', _NLMM501 layers s1 s2 s12 in the material axes;
    bars, cables, bar layers and fibres s along them."""
    if n == 1:
        return ["s"]
    if where == "layer":
        return ["s1", "s2", "s12"] if kind == 43 else ["sx", "sy", "sxy"]
    if etype == 24:
        return ["s11", "s22", "s33", "s23", "s13", "s12"]
    if etype == 13 and n == 6:
        return ["s22", "s33", "s23", "s11"]
    return ["s22", "s33", "s23"]


def history_places(m):
    """Per kind the list of its records in file order: (element, type, label, where), label
    the "point k [layer l | component c | fibre f sub q]" of the record."""
    places = {}
    prop_of = property_of_elements(m)

    def add(kind, e, etype, label, where=""):
        if kind not in LINEAR_KINDS:
            places.setdefault(kind, []).append((e, etype, label, where))

    for e in range(1, len(m.elements) + 1):
        if not prop_of[e]:
            continue
        prop = m.properties[prop_of[e] - 1]
        etype, kind, number = prop[5], prop[6], prop[7]
        if kind in LINEAR_KINDS:
            continue
        if kind == LAY_PATT:
            rule = prop[11]
            c = m.integrations[rule - 1][1][2:4] if rule else (3, 3)
            layers = m.layer_patterns[number - 1][1]
            for k in range(1, c[0] * c[1] + 1):
                for l, layer in enumerate(layers, start=1):
                    add(m.layer_properties[layer - 1][1][0], e, etype, "point %d layer %d" % (k, l), "layer")
        elif kind == NLMM_PATT:
            for k in range(1, rule_points(m, prop, line_dimension(etype)) + 1):
                for c, (ckind, _) in enumerate(m.nlmm_patterns[number - 1][1], start=1):
                    add(ckind, e, etype, "point %d component %d" % (k, c))
        elif kind == FIB_MESH:
            groups = m.fibrous_meshes[number - 1]
            for k in range(1, rule_points(m, prop, 1) + 1):
                fibre = 0
                for g in groups:
                    if g[2] == 0:
                        continue
                    n = m.integrations[g[7] - 1][1][2] ** 2 if g[7] else 4
                    for _ in range(g[2], g[3] + 1):
                        fibre += 1
                        for q in range(1, n + 1):
                            add(g[4], e, etype, "point %d fibre %d sub %d" % (k, fibre, q), "fibre")
        else:
            for k in range(1, rule_points(m, prop, line_dimension(etype)) + 1):
                add(kind, e, etype, "point %d" % k)
    return places


def fields_line(data, at, fields):
    return " ".join(("%s %.17g" if t == "d" else "%s %d") % (name, struct.unpack_from("<" + t, data, at + o)[0])
                    for name, t, o in fields)


def stress_line(data, at, kind, etype, where):
    if kind in INTERFACE_RECORDS:
        return fields_line(data, at, interface_fields(kind, etype))
    size, offset, n, extra = STRESS_RECORDS[kind]
    fmt, shown = stress_format(etype, where, kind, n)
    text = fmt % DOUBLES[shown].unpack_from(data, at + offset)
    if extra and extra[0] == "cracks":
        count = struct.unpack_from("<i", data, at + extra[1])[0]
        states = struct.unpack_from("<4i", data, at + extra[2])[:max(0, min(count, 4))]
        text += " cracks %d" % count + "".join(" %d" % s for s in states)
    elif extra and extra[0] == "flags":
        text += " cracked %d crushed %d" % tuple(data[at + extra[1]:at + extra[1] + 2])
    elif extra:
        text += " failure %.17g" % struct.unpack_from("<d", data, at + extra[1])[0]
    return text


def print_stresses(job, m):
    """Every history file of the job: per converged combination (block) one line per
    record, "element E point K [layer L | component C | fibre F sub Q] name value ..."."""
    for kind, places, name, data in history_files(job, history_places(m), KIND_KEYWORDS,
                                                  "<HISTORICAL_DATA_OF_NONLINEAR_MATERIAL_MODEL>"):
        if kind not in STRESS_RECORDS and kind not in INTERFACE_RECORDS:
            out("%s: %d records per combination, no stresses" % (name, len(places)))
            continue
        size = (STRESS_RECORDS.get(kind) or INTERFACE_RECORDS[kind])[0]
        for first, _, (e, etype, label, where) in history_blocks(data, name, KIND_KEYWORDS[kind][1:], "q", size,
                                                                 places):
            out("element %d %s %s" % (e, label, stress_line(data, first, kind, etype, where)))


def history_files(job, places_by_kind, keywords, heading):
    """(kind, places, file name, bytes) of every history file <job><keyword>_HD.bin of the
    kinds in places_by_kind that exists, in kind order, each checked to open with
    `heading`."""
    head = tagged(heading)
    for kind, places in sorted(places_by_kind.items()):
        path = job + keywords[kind] + "_HD.bin"
        if not os.path.exists(path):
            continue
        name = os.path.basename(path)
        data = file_bytes(path)
        if not data.startswith(head):
            raise Unreadable("%s is damaged or not a history file: it does not open with %s." % (name, heading))
        yield kind, places, name, data


def history_blocks(data, name, keyword, offset_code, size, places):
    """The records of every whole block of a history file, (byte, index, place) each; a
    line "<name> combination k" before the records of block k. offset_code: "q" for the
    int64 block ends of the material files, "i" for the int32 ones of the spring files."""
    (n,) = struct.unpack_from("<i", data, 0)
    closing = tagged("</" + data[5:4 + n].decode())  # the heading's closing tag
    pos, combination = 4 + n + 1, 0
    block_tag = tagged("<%s_HD>" % keyword)
    width = struct.calcsize("<" + offset_code)
    while pos + width <= len(data) and not data.startswith(closing, pos):
        (end,) = struct.unpack_from("<" + offset_code, data, pos)
        if end == 0 or end > len(data):
            break  # the last block of a run that stopped while writing it
        first = pos + width + len(block_tag)
        if not data.startswith(block_tag, pos + width) or end != first + size * len(places):
            raise Unreadable("%s is damaged or not of this model: its block %d does not hold the %d records "
                             "of %d bytes the model gives." % (name, combination + 1, len(places), size))
        combination += 1
        out("%s combination %d" % (name, combination))
        for r, place in enumerate(places):
            yield first + r * size, r, place
        pos = end


# ---- springs: the history files <job>_NLSMMnnn_HD.bin -----------------------------------

SPRING_KEYWORDS = [None, "_LIN_SPRING", "_NLSMM101", "_NLSMM102", "_NLSMM103"]


def spring_places(m):
    """Per nonlinear spring material kind (2..4) the labels of its records in file order:
    point springs, line springs (one per point of the spring's rule along the edge, 3
    without an integration record), surface springs (per point of its rule, 3 x 3
    without one), internal point spring links."""
    places = {}
    for label, springs, per in (("point spring", m.point_springs, 0), ("line spring", m.line_springs, 1),
                                ("surface spring", m.surface_springs, 2), ("spring link", m.spring_links, 0)):
        for j, (kind, rule) in enumerate(springs, start=1):
            if kind == 1:
                continue
            if per == 0:
                places.setdefault(kind, []).append("%s %d" % (label, j))
                continue
            g = m.integrations[rule - 1][1][2:4] if rule else (3, 3)
            count = g[0] if per == 1 else g[0] * g[1]
            for k in range(1, count + 1):
                places.setdefault(kind, []).append("%s %d point %d" % (label, j, k))
    return places


def print_springs(job, m):
    """Every spring history file of the job: per converged combination one line per
    nonlinear spring sampling point, "<spring> state k displacement d force F
    envelope_displacement e" (the displacement along the spring and the force it carries,
    same sign; linear springs keep no records)."""
    fields = [("state", "i", 0), ("displacement", "d", 4), ("force", "d", 12), ("envelope_displacement", "d", 20)]
    for kind, places, name, data in history_files(job, spring_places(m), SPRING_KEYWORDS,
                                                  "<HISTORICAL_DATA_OF_NONLINEAR_SPRING_MATERIAL_MODEL>"):
        for first, _, label in history_blocks(data, name, SPRING_KEYWORDS[kind][1:], "i", 28, places):
            out("%s %s" % (label, fields_line(data, first, fields)))


# ---- vibration modes: <job>_vm.bin and the ratios of <job>_vm.dat ---------------------------

def print_modes(job, codes, names):
    """Each mode of <job>_vm.bin: "<job>_vm.bin mode i lambda l omega w frequency f error e
    relative_error r", then its shape over the free dofs, one line "point name value"
    each; then the participation ratios of the report <job>_vm.dat, one line "static|dynamic
    participation load case L mode i ratio r sum s" each."""
    path = job + "_vm.bin"
    if os.path.exists(path):
        data = file_bytes(path)
        head = tagged("<VIBRATION_MODES>")
        if not data.startswith(head) or len(data) < len(head) + 12:
            raise Unreadable("%s is damaged or not a file of vibration modes: it does not open with "
                             "<VIBRATION_MODES> and its counts." % os.path.basename(path))
        n_modes, n_free, n_presc = struct.unpack_from("<3i", data, len(head))
        if n_free != sum(c.count("F") for c in codes) or n_presc != sum(c.count("P") for c in codes):
            raise Unreadable("%s holds modes of %d free and %d prescribed dofs, not of this model."
                             % (os.path.basename(path), n_free, n_presc))
        pos, size = len(head) + 12, 28 + 8 * n_free
        for _ in range(n_modes):
            if pos + size > len(data):
                break  # a run that stopped while writing
            counter, lam, error, relative = struct.unpack_from("<i3d", data, pos)
            shape = struct.unpack_from("<%dd" % n_free, data, pos + 28)
            pos += size
            omega = lam ** 0.5 if lam > 0.0 else 0.0
            out("%s mode %d lambda %.17g omega %.17g frequency %.17g error %.17g relative_error %.17g"
                  % (os.path.basename(path), counter, lam, omega, omega / 6.283185307179586, error, relative))
            f = 0
            for point, code in enumerate(codes, start=1):
                for d, c in enumerate(code):
                    if c == "F":
                        out("%d %s %.17g" % (point, names[d], shape[f]))
                        f += 1
    if os.path.exists(job + "_vm.dat"):
        kind = None
        for line in open(job + "_vm.dat"):
            w = line.split("#")[0].split()
            if len(w) == 1 and w[0].startswith("<") and "_PARTICIPATION_RATIO_LOAD_CASE_" in w[0]:
                kind = None if w[0].startswith("</") else w[0][1:-1].split("_")
            elif kind and len(w) == 4 and w[3] == ";":
                out("%s participation load case %s mode %s ratio %s sum %s"
                      % (kind[0].lower(), kind[-1], w[0], w[1], w[2]))


def tagged(text):
    """The bytes of a string of the files: int32 length, the characters, NUL."""
    return struct.pack("<i", len(text)) + text.encode() + b"\0"


# ---- whole files of this data file: closing tags and stamps -------------------------------

STAMP_TAG = "<DATA_FILE_STAMP>"
STAMP_BYTES = 4 + len(STAMP_TAG) + 1 + 4 + 8


def stamp_of(data):
    """The stamp of a data file's bytes: its CRC-32 and size."""
    return zlib.crc32(data) & 0xFFFFFFFF, len(data)


def stamp_at(data, pos):
    """The (CRC-32, size) of the stamp that ends the file at `pos`, None where no stamp is."""
    if len(data) - pos != STAMP_BYTES or not data.startswith(tagged(STAMP_TAG), pos):
        return None
    return struct.unpack_from("<Iq", data, pos + len(tagged(STAMP_TAG)))


def binary_ending(path, opening):
    """How a result file ends: (closed, its stamp or None). Only its opening tag and its
    last bytes are read."""
    name, head, closing = os.path.basename(path), tagged(opening), tagged("</" + opening[1:])
    READING[0] = name
    try:
        with open(path, "rb") as f:
            start = f.read(len(head))
            size = f.seek(0, os.SEEK_END)
            f.seek(max(0, size - len(closing) - STAMP_BYTES))
            tail = f.read()
    except OSError as e:
        raise Unreadable("%s cannot be read: %s." % (name, e.strerror or e))
    if start != head:
        raise Unreadable("%s is damaged or not a result file: it does not open with %s." % (name, opening))
    if tail.endswith(closing):
        return True, None
    end = len(tail) - STAMP_BYTES
    if end >= 0 and tail[:end].endswith(closing):
        return True, stamp_at(tail, end)
    return False, None


def modes_ending(name, data):
    """The end of <job>_vm.bin, which has no closing tag: (whole, its stamp or None)."""
    head = tagged("<VIBRATION_MODES>")
    if not data.startswith(head) or len(data) < len(head) + 12:
        raise Unreadable("%s is damaged or not a file of vibration modes: it does not open with "
                         "<VIBRATION_MODES> and its counts." % name)
    n_modes, n_free, _ = struct.unpack_from("<3i", data, len(head))
    end = len(head) + 12 + n_modes * (28 + 8 * n_free)
    return len(data) >= end, stamp_at(data, end)


def report_stamp(path):
    """The stamp of the report <job>_vm.dat, from its line "Data file stamp: CRC-32 c of n
    bytes"; None without one."""
    with open(path, encoding="latin-1") as f:
        for line in f:
            found = re.search(r"Data file stamp: CRC-32 (\d+) of (\d+) bytes", line)
            if found:
                return int(found.group(1)), int(found.group(2))
    return None


def warnings_of(job, m, stamp):
    """One warning per file the reader prints that a stopped run left without its closing
    tag, or whose stamp is not that of the data file beside it; a sentence ends the reader
    when there is no such file at all."""
    names = [("_dr.bin", "<DISPLACEMENTS_AND_REACTIONS>"), ("_tq.bin", "<TEMPERATURES_AND_BOUNDARY_HEAT_FLUXES>"),
             ("_if.bin", "<INTERNAL_EQUIVALENT_NODAL_FORCES>"), ("_iq.bin", "<INTERNAL_EQUIVALENT_NODAL_HEAT_FORCES>")]
    names += [(KIND_KEYWORDS[k] + "_HD.bin", "<HISTORICAL_DATA_OF_NONLINEAR_MATERIAL_MODEL>")
              for k in sorted(history_places(m))]
    names += [(SPRING_KEYWORDS[k] + "_HD.bin", "<HISTORICAL_DATA_OF_NONLINEAR_SPRING_MATERIAL_MODEL>")
              for k in sorted(spring_places(m))]
    if m.analysis == 3:
        names += [("_vm.bin", None), ("_vm.dat", None)]
    data_file = os.path.basename(job) + "_gl.bin"
    present = [(suffix, opening) for suffix, opening in names if os.path.exists(job + suffix)]
    if not present:
        raise Unreadable("no result file of job %s is beside %s: the job has not been run here, or its run "
                         "stopped before it wrote any." % (os.path.basename(job), data_file))
    said = []
    for suffix, opening in present:
        path = job + suffix
        name = os.path.basename(path)
        if suffix == "_vm.dat":
            whole, found = True, report_stamp(path)
        elif opening is None:
            whole, found = modes_ending(name, file_bytes(path))
        else:
            whole, found = binary_ending(path, opening)
        if not whole:
            said.append("%s %s: the run that wrote it stopped (an error, an interrupt or a kill) and its records "
                       "end with the last one that run completed."
                       % (name, "ends before its last mode" if opening is None else "has no closing tag"))
        elif found is None:
            said.append("%s carries no stamp of its data file: nothing shows that it was written with %s."
                       % (name, data_file))
        elif tuple(found) != stamp:
            said.append("%s was not written with the data file %s beside it (the stamps differ): it holds the "
                       "results of another data file, or of this one before a change." % (name, data_file))
    return said


USAGE = "usage: python3 volde_results.py JOB   (JOB_gl.bin and the result files of JOB beside it)"


def main(args):
    if len(args) > 1 or (args and args[0].startswith("-")):
        help_asked = args in (["-h"], ["--help"])
        (sys.stdout if help_asked else sys.stderr).write(USAGE + "\n" + (__doc__ if help_asked else ""))
        return 0 if help_asked else 2
    job = args[0] if args else "portal"
    try:
        print_job(job)
    except Unreadable as e:
        out.flush()
        sys.stderr.write("volde_results.py: %s\n" % e)
        return 1
    except (struct.error, ValueError, IndexError, KeyError, TypeError, OverflowError, MemoryError):
        out.flush()
        sys.stderr.write("volde_results.py: %s is damaged or not of the model of %s_gl.bin: it ends early or "
                         "leaves its layout.\n" % (READING[0], os.path.basename(job)))
        return 1
    out.flush()
    return 0


def print_job(job):
    if not os.path.exists(job + "_gl.bin"):
        raise Unreadable("%s_gl.bin not found: the reader takes the data file of the job beside its results."
                         % job)
    data = file_bytes(job + "_gl.bin")
    m = read_model(job, data)
    warnings = warnings_of(job, m, stamp_of(data))
    for text in warnings:
        sys.stderr.write("WARNING: %s\n" % text)
    sys.stderr.flush()
    codes = dof_codes(m)
    n_free = sum(c.count("F") for c in codes)
    n_presc = sum(c.count("P") for c in codes)
    names = ["T", "-", "-", "-", "-", "-"] if m.thermal else MECH_NAMES
    # (suffix, opening tag, values per record, name of the third vector)
    files = [("_dr.bin", "<DISPLACEMENTS_AND_REACTIONS>", n_free + 2 * n_presc, "reaction"),
             ("_tq.bin", "<TEMPERATURES_AND_BOUNDARY_HEAT_FLUXES>", n_free + 2 * n_presc, "flux"),
             ("_if.bin", "<INTERNAL_EQUIVALENT_NODAL_FORCES>", n_free + n_presc, None),
             ("_iq.bin", "<INTERNAL_EQUIVALENT_NODAL_HEAT_FORCES>", n_free + n_presc, None)]
    for suffix, opening, per_record, react_name in files:
        if not os.path.exists(job + suffix):
            continue
        # direct dynamics and modal superposition: velocities and accelerations follow
        print_records(job + suffix, opening, codes, names, per_record, react_name,
                      dynamic=suffix == "_dr.bin" and m.analysis in (2, 4))
    if m.analysis == 3:
        print_modes(job, codes, names)
    print_stresses(job, m)
    print_springs(job, m)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
