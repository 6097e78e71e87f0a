"""scripts/ctest-retries.py over ctest's own output of `--repeat
after-timeout:3`: which tests it lists as retried and when it fails the run."""
import importlib.util
import pathlib
import tempfile
import unittest

ROOT = pathlib.Path(__file__).resolve().parents[2]
_spec = importlib.util.spec_from_file_location('ctest_retries',
                                               ROOT / 'scripts' / 'ctest-retries.py')
retries = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(retries)

# As ctest 3.25 prints them: a first run with its place in the count, a
# retry without.
PASSED = '1/4 Test #3: canvas_gdi_tests .................   Passed    0.41 sec'
FAILED = '2/4 Test #4: updater_e2e .......................***Failed    3.10 sec'
TIMED_OUT = '3/4 Test #1: smoke.window ......................***Timeout 300.04 sec'
RETRY_TIMED_OUT = '    Test #1: smoke.window ......................***Timeout 300.01 sec'
RETRY_PASSED = '    Test #1: smoke.window ......................   Passed    4.71 sec'
OTHER_TIMED_OUT = '4/4 Test #2: smoke.flow.browse .................***Timeout 300.02 sec'


class Retries(unittest.TestCase):
    CASES = [
        # (name, output lines, tests listed with their time-outs, run fails)
        ('no time-out', [PASSED, FAILED], {}, False),
        ('passed on the retry', [PASSED, TIMED_OUT, '    Start 1: smoke.window', RETRY_PASSED],
         {'smoke.window': 1}, False),
        ('timed out twice, passed the third time',
         [TIMED_OUT, RETRY_TIMED_OUT, RETRY_PASSED], {'smoke.window': 2}, True),
        ('timed out on every run', [TIMED_OUT, RETRY_TIMED_OUT, RETRY_TIMED_OUT],
         {'smoke.window': 3}, True),
        ('two tests once each', [TIMED_OUT, OTHER_TIMED_OUT, RETRY_PASSED],
         {'smoke.window': 1, 'smoke.flow.browse': 1}, False),
        ('a failure is no time-out', [FAILED, FAILED], {}, False),
    ]

    def test_table(self):
        for name, lines, want, fails in self.CASES:
            with self.subTest(name):
                counts = retries.timeouts(lines)
                self.assertEqual(counts, want)
                printed, failed = retries.report(counts)
                self.assertEqual(failed, fails)
                for test in want:
                    self.assertTrue(any(test in line for line in printed), printed)
                hang_line = [line for line in printed if line.startswith('FAILED')]
                self.assertEqual(len(hang_line), 1 if fails else 0, printed)

    def test_the_hang_line_names_only_the_hung_tests(self):
        printed, failed = retries.report({'slow.start': 1, 'hung': 2, 'hung.too': 3})
        self.assertTrue(failed)
        self.assertEqual(printed[-1].rsplit(': ', 1)[1].split(', '), ['hung', 'hung.too'])

    def test_reads_a_log_file(self):
        with tempfile.NamedTemporaryFile('w', suffix='.log', delete=False) as f:
            f.write('\n'.join([TIMED_OUT, RETRY_TIMED_OUT, RETRY_PASSED]) + '\n')
        try:
            self.assertEqual(retries.main(['ctest-retries.py', f.name]), 1)
        finally:
            pathlib.Path(f.name).unlink()

    def test_names_the_hung_tests_in_a_file_when_asked(self):
        with tempfile.TemporaryDirectory() as d:
            log = pathlib.Path(d) / 'run.log'
            out = pathlib.Path(d) / 'hung.txt'
            log.write_text('\n'.join([TIMED_OUT, RETRY_TIMED_OUT, RETRY_PASSED]) + '\n')
            self.assertEqual(retries.main(['ctest-retries.py', str(log), str(out)]), 1)
            self.assertEqual(out.read_text().split(), list(retries.timeouts(
                log.read_text().splitlines())))
            log.write_text(RETRY_PASSED + '\n')
            self.assertEqual(retries.main(['ctest-retries.py', str(log), str(out)]), 0)
            self.assertEqual(out.read_text(), '')


if __name__ == '__main__':
    unittest.main()
