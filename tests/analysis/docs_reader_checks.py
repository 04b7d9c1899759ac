#!/usr/bin/env python3
"""What docs/volde_results.py says about files it cannot take as the results of the data
file beside them, checked on models written from docs/ alone (volde_writer.py,
data-file.md, materials.md, result-files.md, units-and-disk.md).

    python3 docs_reader_checks.py DOCS_DIR VOLDE_EXE WORK_DIR

Prints one line per case, "name ok" or "name FAIL ...", and ends with status 1 on any
failure.
"""
import os
import shutil
import struct
import subprocess
import sys
import zlib

DOCS, VOLDE, WORK = (os.path.abspath(a) for a in sys.argv[1:4])
sys.path.insert(0, DOCS)
import volde_writer as vw  # noqa: E402

LIN_ISO, CS_AREA = 1, 2
TRUSS_2D, CABLE_3D = 1, 6
NLMM202 = 28


class Failure(Exception):
    pass


def fresh_dir(name):
    d = os.path.join(WORK, name)
    shutil.rmtree(d, ignore_errors=True)
    os.makedirs(d)
    return d


def volde(d, job):
    return subprocess.run([VOLDE, job], cwd=d, capture_output=True, text=True)


def reader(d, job):
    """(status, printed lines, warnings, error text) of volde_results.py."""
    r = subprocess.run([sys.executable, os.path.join(DOCS, "volde_results.py"), job], cwd=d,
                       capture_output=True, text=True)
    if "Traceback" in r.stderr:
        raise Failure("traceback: " + r.stderr[-2000:])
    warnings = [line for line in r.stderr.splitlines() if line.startswith("WARNING: ")]
    return r.returncode, r.stdout.splitlines(), warnings, r.stderr


def expect(what, got, expected):
    if got != expected:
        raise Failure("%s: %r, expected %r" % (what, got, expected))


# A steel cable of _NLMM202 along x1, 500 long, area 50 (E 200000, fy 400: N and mm),
# fixed at point 1 and pulled at point 2 by a load case of 1000 along x1; the
# combinations give its factors. Elastic to 20000: u = F L / (E A), s = F / A.
def cable(factors, restart=0, title="steel cable"):
    m = vw.Model(title)
    m.main["MATERIALLY_NONLINEAR_PROBLEM"] = 1
    m.main["NUMBER_OF_COMBINATIONS_BEFORE_RESTART"] = restart
    m.record("<NLMM202>", vw.record("steel", "d" * 10, 0.0, 0.0, 200000.0, 2000.0, 0.002, 400.0, 0.01, 0.0,
                                    0.1, 500.0))
    m.record("<CROSS_SECTION_AREAS>", vw.record("strand", "d", 50.0))
    p1, p2 = m.point(0, 0, 0), m.point(500.0, 0, 0)
    m.support(p1, "111000")
    m.support(p2, "011000")
    m.element([p1, p2])
    m.element_property(1, 1, CABLE_3D, NLMM202, 1, CS_AREA, 1)
    lc = m.load_case("pull")
    lc.record("<POINT_LOADS>", vw.point_load(p2, [1000.0, 0, 0, 0, 0, 0]))
    for k, f in enumerate(factors, start=1):
        m.combination("step %d" % k, [(1, f)])
    return m


def records(lines, file_name):
    """The numbers of the records (combinations) printed of a file."""
    out = []
    for line in lines:
        w = line.split()
        if len(w) == 3 and w[0] == file_name and w[1] in ("record", "combination"):
            out.append(int(w[2]))
    return out


def tip(lines, record):
    """u1 of point 2 in record `record` of cable_dr.bin."""
    inside = False
    for line in lines:
        if line.startswith("cable_dr.bin record "):
            inside = line == "cable_dr.bin record %d" % record
        elif inside and line.startswith("2 u1 "):
            return float(line.split()[2])
    raise Failure("no u1 of point 2 in record %d" % record)


NO_CLOSING = "has no closing tag: the run that wrote it stopped"
OTHER_STAMP = "was not written with the data file"


def warned(warnings, file_name, text):
    return any(w.startswith("WARNING: %s " % file_name) and text in w for w in warnings)


def restart_that_stops():
    """A finished run prints without a word and ends every file with the documented stamp
    (zlib's CRC-32 and the size of the data file). A restart after combination 2 whose
    combination 3 stops the run (a load beyond 1e150): every file holds combinations 1 and
    2 only, and the reader says that each has no closing tag. Restarted after 2 again with
    a combination 3 that converges and a 4 that stops: 1 to 3, the tip of record 3 that of
    this run's load. Restarted after 3 to its end: the lines of the uninterrupted run of its
    loads, without a word."""
    d = fresh_dir("restart_that_stops")
    loads = [5.0, 10.0, 15.0, 18.0]
    cable(loads).write(os.path.join(d, "cable"))
    expect("first run", volde(d, "cable").returncode, 0)
    status, lines, warnings, _ = reader(d, "cable")
    expect("first run printed", (status, warnings), (0, []))
    expect("records", records(lines, "cable_dr.bin"), [1, 2, 3, 4])
    gl = open(os.path.join(d, "cable_gl.bin"), "rb").read()
    for suffix in ("_dr.bin", "_if.bin", "_ep.bin", "_NLMM202_HD.bin"):
        data = open(os.path.join(d, "cable" + suffix), "rb").read()
        tag = b"<DATA_FILE_STAMP>"
        expect(suffix + " stamp tag", data[-34:-12], struct.pack("<i", len(tag)) + tag + b"\0")
        expect(suffix + " stamp", struct.unpack_from("<Iq", data, len(data) - 12),
               (zlib.crc32(gl) & 0xFFFFFFFF, len(gl)))

    cable([5.0, 10.0, 1e300, 18.0], restart=2).write(os.path.join(d, "cable"))
    r = volde(d, "cable")
    expect("restart with combination 3 beyond range", r.returncode, 1)
    status, lines, warnings, _ = reader(d, "cable")
    expect("status", status, 0)
    for name in ("cable_dr.bin", "cable_if.bin", "cable_NLMM202_HD.bin"):
        if not warned(warnings, name, NO_CLOSING):
            raise Failure("no warning for %s: %s" % (name, warnings))
        expect(name, records(lines, name), [1, 2])
    expect("restart point", open(os.path.join(d, "cable_lcc.aux")).read().split(), ["LAST_CONVERGED_COMBINATION",
                                                                                    "=", "2", ";"])

    cable([5.0, 10.0, 12.0, 1e300], restart=2).write(os.path.join(d, "cable"))
    expect("restart with combination 4 beyond range", volde(d, "cable").returncode, 1)
    status, lines, warnings, _ = reader(d, "cable")
    expect("records after 3", records(lines, "cable_dr.bin"), [1, 2, 3])
    expect("history after 3", records(lines, "cable_NLMM202_HD.bin"), [1, 2, 3])
    u3 = tip(lines, 3)  # 0.6 for an elastic cable; the skeleton curves a little below yield
    if abs(u3 - 12000.0 * 500.0 / (200000.0 * 50.0)) > 0.01 * u3:
        raise Failure("tip of record 3: %r" % u3)

    cable([5.0, 10.0, 12.0, 18.0], restart=3).write(os.path.join(d, "cable"))
    expect("restart to the end", volde(d, "cable").returncode, 0)
    status, lines, warnings, _ = reader(d, "cable")
    expect("finished restart", (status, warnings), (0, []))
    expect("records of the finished restart", records(lines, "cable_dr.bin"), [1, 2, 3, 4])
    # The run of those loads without a stop prints the same lines.
    cable([5.0, 10.0, 12.0, 18.0]).write(os.path.join(d, "whole"))
    expect("uninterrupted run", volde(d, "whole").returncode, 0)
    status, whole, warnings, _ = reader(d, "whole")
    expect("uninterrupted run printed", (status, warnings), (0, []))
    expect("restarted against uninterrupted", [line.replace("cable_", "") for line in lines],
           [line.replace("whole_", "") for line in whole])


def changed_data_file():
    """A data file changed after its run (a load): every file printed is named as written
    with another data file, and printed all the same."""
    d = fresh_dir("changed_data_file")
    cable([5.0, 10.0]).write(os.path.join(d, "cable"))
    expect("run", volde(d, "cable").returncode, 0)
    cable([5.0, 11.0]).write(os.path.join(d, "cable"))
    status, lines, warnings, _ = reader(d, "cable")
    expect("status", status, 0)
    for name in ("cable_dr.bin", "cable_if.bin", "cable_NLMM202_HD.bin"):
        if not warned(warnings, name, OTHER_STAMP):
            raise Failure("no warning for %s: %s" % (name, warnings))
    expect("records", records(lines, "cable_dr.bin"), [1, 2])


# Two steel bars along x2 (Truss2D), point 1 fixed, points 2 and 3 moving along x2 only:
# two vibration modes.
def bars(young):
    m = vw.Model("two bars")
    m.main["ANALYSIS_TYPE"] = 3
    m.dynamic["TYPE_OF_VIBRATION_MODES"] = 1
    m.record("<FREQUENCY_RANGES>", vw.record(None, "didd", 0.0, 2, 0.0, 0.0))
    m.record("<LINEAR_ISOTROPIC_MATERIALS>", vw.lin_iso("steel", 7.85e-9, 0.0, young, 0.3))
    m.record("<CROSS_SECTION_AREAS>", vw.record("bar", "d", 100.0))
    p = [m.point(0, 2000.0 * k, 0) for k in range(3)]
    m.support(p[0], "011000")
    m.support(p[1], "001000")
    m.support(p[2], "001000")
    m.element([p[0], p[1]])
    m.element([p[1], p[2]])
    m.element_property(1, 2, TRUSS_2D, LIN_ISO, 1, CS_AREA, 1)
    return m


def modes_of_an_earlier_model():
    """A modal analysis, then the same job with a modulus refused at read (-1): the run
    stops before it writes anything, the modes of the first model stay (the input of the
    next modal run) and the reader prints them with the words that they are not of the data
    file beside them. A data file cut at its end stops the modal analysis with the invalid
    file's message before it writes any file."""
    d = fresh_dir("modes_of_an_earlier_model")
    bars(210000.0).write(os.path.join(d, "bars"))
    expect("modal run", volde(d, "bars").returncode, 0)
    status, first, warnings, _ = reader(d, "bars")
    expect("modal run printed", (status, warnings), (0, []))
    modes = [line for line in first if line.startswith("bars_vm.bin mode ")]
    expect("modes", len(modes), 2)
    bars(-1.0).write(os.path.join(d, "bars"))
    r = volde(d, "bars")
    expect("refused modulus", r.returncode, 1)
    if "Invalid modulus of elasticity: -1" not in r.stderr:
        raise Failure("refusal: " + r.stderr[-500:])
    status, lines, warnings, _ = reader(d, "bars")
    expect("status", status, 0)
    for name in ("bars_vm.bin", "bars_vm.dat"):
        if not warned(warnings, name, OTHER_STAMP):
            raise Failure("no warning for %s: %s" % (name, warnings))
    expect("the earlier modes", [line for line in lines if line.startswith("bars_vm.bin mode ")], modes)

    d = fresh_dir("cut_modal_job")
    data = bars(210000.0).encode()
    open(os.path.join(d, "bars_gl.bin"), "wb").write(data[:-3])
    r = volde(d, "bars")
    expect("cut modal job", r.returncode, 1)
    if "Invalid binary file (bars_gl.bin)" not in r.stderr:
        raise Failure("cut modal job: " + r.stderr[-500:])
    expect("files left", sorted(os.listdir(d)), ["bars_gl.bin"])


def unreadable_files():
    """A data file cut inside <MAIN_PARAMETERS>, a missing data file, a job without
    results and a result file that is not one: one sentence each on the error stream,
    status 1, no traceback; options and a second name: the usage."""
    d = fresh_dir("unreadable_files")
    cable([5.0]).write(os.path.join(d, "cable"))
    expect("run", volde(d, "cable").returncode, 0)
    data = open(os.path.join(d, "cable_gl.bin"), "rb").read()
    cases = []
    open(os.path.join(d, "cut_gl.bin"), "wb").write(data[:70])
    shutil.copy(os.path.join(d, "cable_dr.bin"), os.path.join(d, "cut_dr.bin"))
    cases.append(("cut", "cut_gl.bin is damaged or not a data file of volde"))
    cases.append(("missing", "missing_gl.bin not found"))
    open(os.path.join(d, "bare_gl.bin"), "wb").write(data)
    cases.append(("bare", "no result file of job bare"))
    open(os.path.join(d, "odd_gl.bin"), "wb").write(data)
    open(os.path.join(d, "odd_dr.bin"), "wb").write(b"not a result file")
    cases.append(("odd", "odd_dr.bin is damaged or not a result file"))
    for job, words in cases:
        status, lines, _, err = reader(d, job)
        text = err.strip()
        if status != 1 or lines or "\n" in text or words not in text or not text.startswith("volde_results.py: "):
            raise Failure("%s: status %d, %r, %r" % (job, status, lines[:3], err))
    # Options are no job names: --help and -h print the usage, another option or a second
    # name the usage line on the error stream.
    for args, status in ((["--help"], 0), (["-h"], 0), (["-x"], 2), (["cable", "cut"], 2)):
        r = subprocess.run([sys.executable, os.path.join(DOCS, "volde_results.py")] + args, cwd=d,
                           capture_output=True, text=True)
        said = r.stdout if status == 0 else r.stderr
        if r.returncode != status or not said.startswith("usage: python3 volde_results.py JOB") or "not found" in said:
            raise Failure("%s: status %d, %r, %r" % (args, r.returncode, r.stdout[:200], r.stderr[:200]))


failed = 0
for name, check in (("restart_that_stops", restart_that_stops), ("changed_data_file", changed_data_file),
                    ("modes_of_an_earlier_model", modes_of_an_earlier_model),
                    ("unreadable_files", unreadable_files)):
    try:
        check()
        print(name, "ok")
    except (Failure, ValueError, KeyError, IndexError, OSError) as e:
        failed += 1
        print(name, "FAIL", str(e).replace("\n", " | "))
sys.exit(1 if failed else 0)
