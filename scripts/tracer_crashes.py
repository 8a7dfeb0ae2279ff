#!/usr/bin/env python3
"""Reads CTest's LastTest.log of a sanitizer run. Exits 0 when every failed
test failed only because LeakSanitizer's tracer (the thread that stops all
others for the leak check at exit) crashed after all of the test's cases had
passed: such a process reported nothing, but its leak check was not done,
so the test command runs it again. Prints the failed tests' names. Exits 1
when any failure is anything else, or when nothing failed.
Usage: tracer_crashes.py LastTest.log"""
import re
import sys

FINDINGS = ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer: detected", "runtime error:", "[  FAILED  ]",
            "ThreadSanitizer", "FAIL:")


def main():
    text = open(sys.argv[1], errors="replace").read()
    # One block a test, up to the next test's header; a skipped test has a
    # reason line instead of a verdict.
    starts = [m for m in re.finditer(r"^\d+/\d+ Test: (.+?)$", text, re.M)]
    failed = []
    for k, m in enumerate(starts):
        block = text[m.end():starts[k + 1].start() if k + 1 < len(starts) else len(text)]
        out = block.split("<end of output>", 1)[0]
        if "\nTest Failed." in block:
            failed.append((m.group(1), out))
    if not failed:
        return 1
    for name, out in failed:
        tracer = "Tracer caught signal" in out and "LeakSanitizer has encountered a fatal error" in out
        passed = "[  PASSED  ]" in out
        if not tracer or not passed or any(f in out for f in FINDINGS):
            print("not only the tracer: %s" % name, file=sys.stderr)
            return 1
        print(name)
    return 0


if __name__ == "__main__":
    sys.exit(main())
