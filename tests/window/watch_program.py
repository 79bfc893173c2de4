"""The browser the window tests give WebKitWebDriver: runs the program under
test and records what becomes of it, for the test to check.

    python3 tests/window/watch_program.py <folder> <program> [args...]

writes into <folder>: pid (the program's), stderr (its error output, where a
sanitizer writes its report) and, once the program has ended, status: "exit N"
or "signal N".

WebKitWebDriver kills the process it started when a session ends before that
process has. The program is watched from a process of its own, so such a kill
ends only this one: the program still ends as it would have, and its end is
still recorded.
"""
import os
import subprocess
import sys

folder, program = sys.argv[1], sys.argv[2:]


def record(name: str, text: str):
    """Writes the file whole, so that a reader never sees a part of it."""
    part = os.path.join(folder, name + ".part")
    with open(part, "w") as f:
        f.write(text)
    os.replace(part, os.path.join(folder, name))


watcher = os.fork()
if watcher == 0:
    try:
        with open(os.path.join(folder, "stderr"), "wb") as errors:
            run = subprocess.Popen(program, stderr=errors)
        record("pid", str(run.pid))
        status = run.wait()
        record("status", f"signal {-status}" if status < 0 else f"exit {status}")
    except OSError as error:
        record("status", f"not started: {error}")
    os._exit(0)
os.waitpid(watcher, 0)
