"""The Wine set-up's watch over the run's wineserver (scripts/wine-env.sh),
with stand-ins for wine and wineserver on PATH: a server that dies is
replaced by a persistent one at once and the crash is named; at the end
nothing of the set-up is left running."""

import os
import subprocess
import tempfile
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
WINE_ENV = os.path.join(ROOT, "scripts", "wine-env.sh")

# The stand-in server notes the pid of each persistent one it becomes; -k
# ends those that run.
FAKE_WINESERVER = """#!/bin/sh
case "$*" in
  *-k*) for p in $(cat "$QV_T/servers"); do kill "$p" 2>/dev/null; done; exit 0;;
  *-f*-p*) echo "$$ $*" >> "$QV_T/servers"; exec sleep 300;;
esac
exit 1
"""
# The stand-in wine: the desktop holder says it is on the desktop.
FAKE_WINE = """#!/bin/sh
[ "$1" = ./qv_desktop_holder.exe ] && : > ready
exit 0
"""

SCRIPT = """
. "$WINE_ENV"
qv_keep_wineserver || exit 1
first=$QV_WINESERVER_PID
kill -9 "$first"
for i in $(seq 1 100); do
  [ "$(wc -l < "$QV_T/servers")" -ge 2 ] && break
  sleep 0.1
done
echo "first $first"
qv_stop_wine
"""


def alive(pid):
    try:
        with open("/proc/%d/stat" % pid, "rb") as f:
            return f.read().rsplit(b")", 1)[1].split()[0] not in (b"Z", b"X")
    except OSError:
        return False


class WineServerWatch(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        d = self.dir.name
        bin_dir = os.path.join(d, "bin")
        os.mkdir(bin_dir)
        for name, text in (("wineserver", FAKE_WINESERVER), ("wine", FAKE_WINE)):
            path = os.path.join(bin_dir, name)
            with open(path, "w") as f:
                f.write(text)
            os.chmod(path, 0o755)
        # A holder newer than its source is not built again.
        holder = os.path.join(d, "build", "winedesktop", "qv_desktop_holder.exe")
        os.makedirs(os.path.dirname(holder))
        open(holder, "w").close()
        open(os.path.join(d, "servers"), "w").close()
        self.env = dict(os.environ, PATH=bin_dir + os.pathsep + os.environ["PATH"],
                        QV_T=d, QV_BUILD_ROOT=os.path.join(d, "build"), WINE_ENV=WINE_ENV)

    def tearDown(self):
        self.dir.cleanup()

    def test_a_server_that_dies_is_replaced_by_a_persistent_one_and_named(self):
        r = subprocess.run(["bash", "-c", SCRIPT], capture_output=True, text=True,
                           env=self.env, timeout=60)
        self.assertEqual(r.returncode, 0, r.stderr)
        first = int(r.stdout.split("first ")[1].split()[0])
        with open(os.path.join(self.dir.name, "servers")) as f:
            servers = [line.split(" ", 1) for line in f.read().splitlines()]
        self.assertEqual(len(servers), 2, servers)
        self.assertEqual(int(servers[0][0]), first)
        for pid, args in servers:
            self.assertIn("-f -p", args, "each server is persistent")
            self.assertFalse(alive(int(pid)), "a server outlived the set-up's end")
        log = os.path.join(self.dir.name, "build", "wineserver-crashes.log")
        with open(log) as f:
            self.assertIn("(pid %d) has gone" % first, f.read())
        self.assertIn("(pid %d) has gone" % first, r.stderr)


if __name__ == "__main__":
    unittest.main()
