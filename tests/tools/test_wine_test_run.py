"""The Wine test runner (scripts/wine-test-run.sh) with stand-ins for wine and
winedbg on PATH: exit codes and output pass through, a background program
the test leaves behind does not hold the runner, and a hung test is reported
with its threads."""

import os
import signal
import subprocess
import tempfile
import unittest

import stand_ins

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
RUNNER = os.path.join(ROOT, "scripts", "wine-test-run.sh")

# The stand-in wine runs the "program", a shell script here.
FAKE_WINE = """#!/bin/sh
exec sh "$@"
"""
FAKE_WINEDBG = """#!/bin/sh
case "$2" in
  "bt all")
    echo "Backtracing for thread 0010 in process 0020 (Z:\\\\t\\\\other.exe):"
    echo "  1 0x1 Sleep in other"
    echo "Backtracing for thread 0030 in process 0040 (Z:\\\\t\\\\hung_test.exe):"
    echo "  1 0x2 WaitForSingleObject in hung_test";;
  "info process")
    echo " 00000040 1        'hung_test.exe'";;
esac
"""


class WineTestRun(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        bin_dir = stand_ins.install(self.dir.name, [("wine", FAKE_WINE), ("winedbg", FAKE_WINEDBG)])
        self.env = dict(os.environ, PATH=bin_dir + os.pathsep + os.environ["PATH"],
                        TMPDIR=self.dir.name)
        self.env.pop("QV_BINARY_DIR", None)
        self.env.pop("QV_BUILD_ROOT", None)

    def tearDown(self):
        self.dir.cleanup()

    def program(self, text, name="prog.exe"):
        path = os.path.join(self.dir.name, name)
        with open(path, "w") as f:
            f.write(text)
        return path

    def run_program(self, text, name="prog.exe", **env):
        return subprocess.run(["bash", RUNNER, self.program(text, name)], capture_output=True,
                              text=True, env=dict(self.env, **env))

    def test_exit_code_and_output_pass_through(self):
        for command, code in (("echo out; echo err >&2; exit 0", 0),
                              ("echo out; echo err >&2; exit 3", 3)):
            with self.subTest(code=code):
                r = self.run_program(command)
                self.assertEqual(r.returncode, code)
                self.assertEqual(r.stdout.split(), ["out", "err"])
        self.assertEqual(sorted(os.listdir(self.dir.name)), ["bin", "prog.exe"],
                         "the output file is removed")

    def test_a_program_left_running_by_the_test_does_not_hold_the_runner(self):
        # The background program inherits the test's output handles and never
        # ends by itself; the runner's pipe must still close when the test ends.
        pid_file = os.path.join(self.dir.name, "left.pid")
        proc = subprocess.Popen(
            ["bash", RUNNER, self.program("sleep 100000 & echo $! > %s; echo done" % pid_file)],
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, env=self.env)
        out, _ = proc.communicate()
        with open(pid_file) as f:
            left = int(f.read())
        try:
            self.assertEqual(proc.returncode, 0)
            self.assertEqual(out.strip(), "done")
            os.kill(left, 0)  # still running: the runner did not wait for it
        finally:
            os.kill(left, signal.SIGKILL)

    def test_a_hung_test_is_reported_with_its_own_threads(self):
        r = self.run_program("echo started; sleep 2; echo finished", name="hung_test.exe",
                             QV_WINE_HANG_REPORT="1")
        self.assertEqual(r.returncode, 0)
        lines = r.stdout.splitlines()
        self.assertEqual(lines[0], "started")
        report = "\n".join(lines)
        self.assertIn("still running after 1 s", report)
        self.assertIn("WaitForSingleObject in hung_test", report)
        self.assertNotIn("other.exe", report)
        self.assertIn("'hung_test.exe'", report)
        self.assertEqual(lines[-1], "finished", "the rest of the output follows the report")
        self.assertNotIn("crashed", report)

    def test_a_hang_report_names_a_crash_of_the_wineserver_during_the_run(self):
        with open(os.path.join(self.dir.name, "wineserver-crashes.log"), "w") as f:
            f.write("wine-env: the wineserver (pid 4242) has gone at 21:43:50; a new one\n")
        r = self.run_program("sleep 2", name="hung_test.exe", QV_WINE_HANG_REPORT="1",
                             QV_BUILD_ROOT=self.dir.name)
        self.assertEqual(r.returncode, 0)
        self.assertIn("wineserver crashed during the run", r.stdout)
        self.assertIn("(pid 4242) has gone at 21:43:50", r.stdout)


if __name__ == "__main__":
    unittest.main()
