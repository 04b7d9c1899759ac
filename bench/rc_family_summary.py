#!/usr/bin/env python3
"""How far one nonlinear run got, in one line: its last converged combination, the
displacement reached, the peak and last load, and the last words of the run.

    python3 rc_family_summary.py JOB END

run in the folder of JOB. The load is the sum of the reactions along the direction that
carries most of them; the displacement the largest prescribed one along that direction
(under forces alone, the largest free one). END, the displacement (or combination, when
given as "cN") the run was meant to reach, decides "end" or "STOP".
"""
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "docs"))
import volde_results as vr  # noqa: E402


def records(job, codes):
    n_free = sum(c.count("F") for c in codes)
    n_presc = sum(c.count("P") for c in codes)
    per = n_free + 2 * n_presc
    data = open(job + "_dr.bin", "rb").read()
    head = vr.tagged("<DISPLACEMENTS_AND_REACTIONS>")
    closing = vr.tagged("</DISPLACEMENTS_AND_REACTIONS>")
    pos, size, out = len(head), 4 + 8 * per, []
    while pos + size <= len(data) and not data.startswith(closing, pos):
        (number,) = struct.unpack_from("<i", data, pos)
        values = struct.unpack_from("<%dd" % per, data, pos + 4)
        pos += size
        free, presc, react = {}, {}, {}
        f = p = 0
        for point, code in enumerate(codes, start=1):
            for d, c in enumerate(code):
                if c == "F":
                    free[(point, d)] = values[f]
                    f += 1
                elif c == "P":
                    presc[(point, d)] = values[n_free + p]
                    react[(point, d)] = values[n_free + n_presc + p]
                    p += 1
        out.append((number, free, presc, react))
    return out


def last_words(job):
    path = job + ".err"
    if not os.path.exists(path):
        return ""
    lines = [l.strip() for l in open(path, errors="replace") if l.strip()]
    keep = [l for l in lines if not l.startswith("WARNING") and "ctrl.dat" not in l and "default options" not in l]
    return " / ".join(keep[-3:])[:300]


def main(job, end):
    m = vr.read_model(job, vr.file_bytes(job + "_gl.bin"))
    codes = vr.dof_codes(m)
    recs = records(job, codes)
    if not recs:
        print("no combination converged | %s" % last_words(job))
        return
    last = recs[-1]
    driven = {key for key, v in last[2].items() if v != 0.0}
    sums = [sum(abs(v) for key, v in last[3].items() if key[1] == k and (key in driven or not driven))
            for k in range(3)]
    k = max(range(3), key=lambda i: abs(sums[i]))
    # the dofs pushed by prescribed displacements carry the load; without them the supports
    driven = {key for number, free, presc, react in recs for key, v in presc.items() if v != 0.0}
    loads, disps = [], []
    for number, free, presc, react in recs:
        loads.append(abs(sum(v for key, v in react.items() if key[1] == k and (key in driven or not driven))))
        moved = [abs(v) for (pt, d), v in presc.items() if d == k and v != 0.0]
        disps.append(max(moved) if moved else max([abs(v) for (pt, d), v in free.items() if d == k] or [0.0]))
    peak = max(range(len(loads)), key=lambda i: loads[i])
    if end.startswith("c"):
        done = last[0] >= int(end[1:])
    else:
        done = disps[-1] >= float(end) * (1 - 1e-6)
    print("%-4s comb %4d  d %-10.4g peak %-10.4g at d %-9.4g last %-10.4g (%.3f of peak) | %s" % (
        "end" if done else "STOP", last[0], disps[-1], loads[peak], disps[peak], loads[-1],
        loads[-1] / loads[peak] if loads[peak] else 0.0, last_words(job)))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
