"""The Wine prefix's desktop process under CTest: the Wine set-up
(qv_prepare_wine, with tools/winedesktop) starts it detached and keeps it up,
so it holds no test's output. Had a test started it, it would hold that
test's standard error, and CTest would wait for it long after the test ended.
Runs in the Windows tree, in the prefix the set-up prepared (WINEPREFIX)."""
import os
import pathlib
import unittest


def prefix_processes(prefix):
    """(pid, command line) of every process of the Wine prefix."""
    out = []
    for proc in pathlib.Path('/proc').iterdir():
        if not proc.name.isdigit():
            continue
        try:
            env = (proc / 'environ').read_bytes().split(b'\0')
            cmd = (proc / 'cmdline').read_bytes().replace(b'\0', b' ')
        except OSError:
            continue  # gone, or not ours to read
        if ('WINEPREFIX=' + prefix).encode() in env:
            out.append((proc, cmd.decode('utf-8', 'replace').strip()))
    return out


def standard_streams(proc):
    """Where the process's standard input, output and error lead."""
    streams = []
    for fd in (0, 1, 2):
        try:
            streams.append(os.readlink(proc / 'fd' / str(fd)))
        except OSError:
            streams.append('closed')
    return streams


class Desktop(unittest.TestCase):
    def test_desktop_holds_no_test_output(self):
        prefix = os.environ.get('WINEPREFIX', '')
        self.assertTrue(prefix, 'run after qv_prepare_wine (scripts/wine-env.sh)')
        desktops = [(p, c) for p, c in prefix_processes(prefix)
                    if 'explorer.exe' in c and '/desktop' in c]
        self.assertTrue(desktops, 'no desktop process is up in ' + prefix)
        for proc, cmd in desktops:
            for stream in standard_streams(proc):
                with self.subTest(pid=proc.name):
                    self.assertFalse(stream.startswith(('pipe:', 'socket:')),
                                     '%s keeps %s open' % (cmd, stream))


if __name__ == '__main__':
    unittest.main()
