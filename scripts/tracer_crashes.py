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
    blocks = re.findall(r"^\d+/\d+ Test: (.+?)\n.*?^Output:\n-+\n(.*?)^<end of output>\n.*?^(Test Passed\.|Test Failed\.)",
                        text, re.S | re.M)
    failed = [(name, out) for name, out, verdict in blocks if verdict == "Test Failed."]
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
