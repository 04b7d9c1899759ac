#!/usr/bin/env python3
"""How far one nonlinear run got, in one line: its last converged combination, the
iterations it took (all of them, and the most one combination took, with its number), the
displacement reached, the peak and last load, the key figure of the structure against its
closed form where rc_family_models.py gives one, and the last words of the run.

    python3 rc_family_summary.py JOB

run in the folder of JOB (its console's output in JOB.out, its error stream in JOB.err). The load is the sum of
the reactions along the direction that carries most of them (of the pushed dofs where
displacements are prescribed); the displacement the largest prescribed one along that
direction (under forces alone, the largest free one). "end" where the last combination of
the run (NUMBER_OF_COMBINATIONS, and the arc-length ones after it) converged, else "STOP",
and the causes its stop words name, in brackets.
"""
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "docs"))
import set_main_parameters as smp  # noqa: E402
import volde_results as vr  # noqa: E402
import rc_family_models as models  # noqa: E402


def last_combination(job):
    """The last combination of the run the data file asks for."""
    data = open(job + "_gl.bin", "rb").read()
    f = smp.field_offsets(data)
    value = lambda name: struct.unpack_from("<" + f[name][1], data, f[name][0])[0]
    n = value("NUMBER_OF_COMBINATIONS")
    return n + value("MAXIMUM_NUMBER_OF_ARC_LENGTH_COMBINATIONS") - 1 if value("ARC_LENGTH") == 1 else n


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


def iterations(job):
    """The iterations of the run from its console: the residual norms printed under each
    combination's heading (the parts of a divided combination, the retaken ones and those
    of the combination a stop ended all count). (all, most in one, that combination)."""
    path = job + ".out"
    counts, c = {}, 0
    if os.path.exists(path):
        for line in open(path, errors="replace"):
            if line.startswith("## Combination number ="):
                c = int(line.split("=")[1])
            elif line.startswith("Residual norm") and c:
                counts[c] = counts.get(c, 0) + 1
    if not counts:
        return 0, 0, 0
    most = max(counts, key=lambda k: counts[k])
    return sum(counts.values()), counts[most], most


def iteration_words(job):
    total, most, where = iterations(job)
    return "it %-6d max %-5d @%-4d" % (total, most, where)


def key_words(job, loads):
    """The key figure of a structure of rc_family_models.py with a closed form: its words,
    the load times the structure's factor against the reference value. The load is the peak,
    or where the key asks for it the first one the path falls from by 5 % in a step (the
    peak where it never falls so)."""
    if job not in models.MODELS:
        return ""
    builder, args = models.MODELS[job]
    key = getattr(builder(*args), "key", None)
    if key is None:
        return ""
    words, reference, factor, first_drop = key
    load = max(loads)
    if first_drop:
        load = next((a for a, b in zip(loads, loads[1:]) if b < 0.95 * a), load)
    return "| %s %.3f (%.4g of %.4g) " % (words, factor * load / reference, factor * load, reference)


# What ended a stopped run, from the words of its stop.
STOP_CAUSES = [
    ("The load comes in at one point alone", "single loaded point"),
    ("This peak is the collapse load", "collapse"),
    ("passed the end of the compression curve (spalled)", "spalled concrete"),
    ("Concrete crushes in the state reached", "crushing"),
    ("a held softening branch the law does not take", "a point's kink"),
    ("and the run went on along that path", "unstable path kept"),
    ("fixed cracks cannot release", "locked fixed cracks"),
]


def stop_causes(text):
    """The causes the stop names, in the order of STOP_CAUSES ("no state found" where none)."""
    # the stop's words: from its division's last line, or from the failure printed before it
    end = text.rfind("divided down to 1/1024")
    failure = text.rfind("ERROR:", 0, end) if end >= 0 else -1
    tail = text if end < 0 else text[failure if failure >= 0 else end:]
    found = [what for words, what in STOP_CAUSES if words in tail]
    if "spalled concrete" in found:
        found.remove("crushing")
    return ", ".join(found) or "no state found"


def last_words(job, stopped):
    """A stopped run: the lines of its stop that say what ended it (the combination's line,
    the next two, the last). A run to its end: what its warnings say it left or passed."""
    path = job + ".err"
    if not os.path.exists(path):
        return ""
    text = open(path, errors="replace").read()
    if not stopped:
        counts = [("left along their unstable motion", text.count("the run left it along that motion")),
                  ("snapped through", text.count("The structure snaps through")),
                  ("kept though not stable", text.count("and the run goes on from this one")),
                  ("lowered", text.count("is lowered by"))]
        return ", ".join("%d %s" % (n, what) for what, n in counts if n) or "no warning of its path"
    blocks = [b.strip() for b in text.split("\n\n") if b.strip()]
    blocks = [b for b in blocks if not b.startswith("WARNING")]
    lines = [l.strip() for b in blocks[-4:] for l in b.splitlines() if l.strip()]
    lines = [l for l in lines if not l.startswith("->") and l not in ("ERROR:", "Main Newton-Raphson algorithm:")]
    first = next((k for k, l in enumerate(lines) if l.startswith("Combination")), 0)
    keep = lines[first:first + 3] + lines[-1:]
    return ("[" + stop_causes(text) + "] " + " / ".join(keep))[:400]


def main(job):
    m = vr.read_model(job, vr.file_bytes(job + "_gl.bin"))
    codes = vr.dof_codes(m)
    recs = records(job, codes)
    if not recs:
        print("STOP    0/%-4d %s no combination converged | %s" % (last_combination(job), iteration_words(job),
                                                                  last_words(job, True)))
        return
    last = recs[-1]
    driven = {key for key, v in last[2].items() if v != 0.0}
    if not driven:  # a cyclic path back at zero: the dofs it moved before
        driven = {key for number, free, presc, react in recs for key, v in presc.items() if v != 0.0}
    # the direction whose reactions add up to most (a vault's thrusts at its ends cancel)
    sums = [abs(sum(v for key, v in last[3].items() if key[1] == k and (key in driven or not driven)))
            for k in range(3)]
    k = max(range(3), key=lambda i: abs(sums[i]))
    # the dofs pushed by prescribed displacements carry the load; without them the supports
    driven = {key for number, free, presc, react in recs for key, v in presc.items() if v != 0.0}
    loads, disps = [], []
    for number, free, presc, react in recs:
        loads.append(abs(sum(v for key, v in react.items() if key[1] == k and (key in driven or not driven))))
        moved = [abs(v) for key, v in presc.items() if key[1] == k and key in driven]
        disps.append(max(moved) if moved else max([abs(v) for (pt, d), v in free.items() if d == k] or [0.0]))
    peak = max(range(len(loads)), key=lambda i: loads[i])
    end = last_combination(job)
    stopped = last[0] < end
    print("%-4s %4d/%-4d %s d %-9.4g peak %-10.4g at d %-9.4g last %-10.4g (%.3f of peak) %s| %s" % (
        "STOP" if stopped else "end", last[0], end, iteration_words(job), disps[-1], loads[peak], disps[peak],
        loads[-1], loads[-1] / loads[peak] if loads[peak] else 0.0, key_words(job, loads),
        last_words(job, stopped)))


if __name__ == "__main__":
    main(sys.argv[1])
