"""The smoke drivers' start and end of the program (tests/smoke/smoke_window.py)
with a stand-in for wine on PATH that behaves as Wine does: what it runs
lives in processes that are not its children. The end of a run leaves none of
them, and a value the Windows shell would read as its own never reaches it."""

import os
import sys
import tempfile
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tests", "smoke"))
import smoke_window as sw  # noqa: E402
import stand_ins  # noqa: E402

# The stand-in wine: the "shell" and the "program" are a sleep started in a
# subshell that ends at once, so it belongs to no process of the test; then
# the launcher itself either waits or has already ended.
FAKE_WINE = """#!/bin/sh
echo "$@" > "$QV_TEST_DIR/args"
( sleep 300 & echo $! > "$QV_TEST_DIR/orphan" )
while [ ! -s "$QV_TEST_DIR/orphan" ]; do sleep 0.01; done
[ "$QV_TEST_LAUNCHER" = gone ] && exit 0
exec sleep 300
"""


class SmokeCleanup(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        bin_dir = stand_ins.install(self.dir.name, [("wine", FAKE_WINE)])
        self.saved = dict(os.environ)
        os.environ["PATH"] = bin_dir + os.pathsep + os.environ["PATH"]
        os.environ["QV_TEST_DIR"] = self.dir.name

    def tearDown(self):
        os.environ.clear()
        os.environ.update(self.saved)
        self.dir.cleanup()

    def start(self, env=()):
        d = self.dir.name
        return sw.start_program(os.path.join(d, "app.exe"), os.path.join(d, "appdata"),
                                os.path.join(d, "local"), os.path.join(d, "stderr.log"), env)

    def orphan(self):
        """The pid of the stand-in program once it runs."""
        path = os.path.join(self.dir.name, "orphan")

        def pid():
            try:
                with open(path) as f:
                    return f.read().strip()
            except OSError:
                return ""
        return int(sw.wait_for("the stand-in program", 10, pid, interval=0.01))

    def test_the_end_of_a_run_leaves_none_of_its_processes(self):
        for launcher in ("waiting", "gone"):
            with self.subTest(launcher=launcher):
                os.environ["QV_TEST_LAUNCHER"] = launcher
                proc = self.start()
                orphan = self.orphan()
                self.assertNotEqual(os.getppid(), orphan)
                if launcher == "gone":
                    proc.wait()
                self.assertTrue(stand_ins.alive(orphan), "the stand-in program runs on its own")
                sw.stop_program(proc)
                self.assertFalse(stand_ins.alive(orphan), "the program outlived its run")
                self.assertIsNotNone(proc.returncode)
                self.assertEqual(sw.marked_processes(proc.run_mark), [])
                os.remove(os.path.join(self.dir.name, "orphan"))

    def test_another_run_is_left_alone(self):
        os.environ["QV_TEST_LAUNCHER"] = "waiting"
        first = self.start()
        first_orphan = self.orphan()
        os.remove(os.path.join(self.dir.name, "orphan"))
        second = self.start()
        second_orphan = self.orphan()
        try:
            sw.stop_program(first)
            self.assertFalse(stand_ins.alive(first_orphan))
            self.assertTrue(stand_ins.alive(second_orphan))
        finally:
            sw.stop_program(second)
        self.assertFalse(stand_ins.alive(second_orphan))

    def test_a_value_the_shell_would_read_is_refused_before_anything_starts(self):
        for value in ("a&calc.exe", "a|b", "a>b", "a<b", "a^b", "%PATH%", 'a"b', "a\nb"):
            with self.subTest(value=value):
                with self.assertRaises(sw.Failure):
                    self.start([("QV_FAKE_MPV_LOG", value)])
                self.assertFalse(os.path.exists(os.path.join(self.dir.name, "args")))


if __name__ == "__main__":
    unittest.main()
