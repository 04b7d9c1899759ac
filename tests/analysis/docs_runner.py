"""What the scripts of the docs models share: write a model with the docs' writer, run the
program on it and print its results with the docs' reader."""
import os
import subprocess
import sys


def run_and_print(docs, volde, work, job, m, error):
    """Writes <job>_gl.bin into `work`, runs the job, then returns the lines
    volde_results.py prints; a failure of either raises `error` with its output."""
    m.write(os.path.join(work, job))
    r = subprocess.run([volde, job], cwd=work, capture_output=True, text=True)
    if r.returncode != 0:
        raise error("volde failed:\n" + r.stdout[-2000:] + r.stderr[-2000:])
    r = subprocess.run([sys.executable, os.path.join(docs, "volde_results.py"), job], cwd=work,
                       capture_output=True, text=True)
    if r.returncode != 0:
        raise error("volde_results.py failed:\n" + r.stderr)
    return r.stdout.splitlines()
