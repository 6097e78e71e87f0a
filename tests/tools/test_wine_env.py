"""The Wine set-up's watch over the run's wineserver (scripts/wine-env.sh),
with stand-ins for wine and wineserver on PATH: a crash of the server is
named, the server a program then starts is found and watched in turn, and
at the end nothing of the set-up is left running."""

import os
import subprocess
import tempfile
import unittest

import stand_ins

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
WINE_ENV = os.path.join(ROOT, "scripts", "wine-env.sh")

# The stand-in server notes each start: "-f -p" from the set-up, no
# arguments when a program starts one by itself; -k ends those that run.
FAKE_WINESERVER = """#!/bin/sh
case "$*" in
  *-k*) for p in $(cut -d' ' -f1 "$QV_T/servers"); do kill -9 "$p" 2>/dev/null; done; exit 0;;
esac
echo "$$ $*" >> "$QV_T/servers"
while :; do sleep 0.1; done
"""
# The stand-in wine: a program starts a server when none runs; the desktop
# holder says it is on the desktop.
FAKE_WINE = """#!/bin/sh
echo "$1" >> "$QV_T/wine-runs"
up=
for p in $(cut -d' ' -f1 "$QV_T/servers"); do kill -0 "$p" 2>/dev/null && up=1; done
[ -n "$up" ] || { wineserver </dev/null >/dev/null 2>&1 & }
[ "$1" = ./qv_desktop_holder.exe ] && : > ready
exit 0
"""

SCRIPT = """
. "$WINE_ENV"
qv_keep_wineserver || exit 1
first=$QV_WINESERVER_PID
kill -9 "$first"
for i in $(seq 1 100); do
  grep -q "serves the prefix" "$QV_BUILD_ROOT/wineserver-crashes.log" && break
  sleep 0.1
done
echo "first $first"
qv_stop_wine
"""


class WineServerWatch(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        d = self.dir.name
        bin_dir = stand_ins.install(d, [("wineserver", FAKE_WINESERVER), ("wine", FAKE_WINE)])
        # A holder newer than its source is not built again.
        holder = os.path.join(d, "build", "winedesktop", "qv_desktop_holder.exe")
        os.makedirs(os.path.dirname(holder))
        open(holder, "w").close()
        open(os.path.join(d, "servers"), "w").close()
        self.env = dict(os.environ, PATH=bin_dir + os.pathsep + os.environ["PATH"],
                        QV_T=d, QV_BUILD_ROOT=os.path.join(d, "build"), WINE_ENV=WINE_ENV)

    def tearDown(self):
        self.dir.cleanup()

    def test_a_crashed_server_is_named_and_the_next_one_is_held_up(self):
        r = subprocess.run(["bash", "-c", SCRIPT], capture_output=True, text=True,
                           env=self.env, timeout=60)
        self.assertEqual(r.returncode, 0, r.stderr)
        first = int(r.stdout.split("first ")[1].split()[0])
        with open(os.path.join(self.dir.name, "servers")) as f:
            servers = [(line + " ").split(" ", 1) for line in f.read().splitlines()]
        self.assertEqual(len(servers), 2, servers)
        self.assertEqual((int(servers[0][0]), servers[0][1].strip()), (first, "-f -p"))
        second = int(servers[1][0])
        with open(os.path.join(self.dir.name, "build", "wineserver-crashes.log")) as f:
            log = f.read()
        self.assertIn("(pid %d) crashed" % first, log)
        self.assertIn("wineserver %d serves the prefix" % second, log)
        self.assertIn("(pid %d) crashed" % first, r.stderr, "named on the run's output too")
        with open(os.path.join(self.dir.name, "wine-runs")) as f:
            self.assertEqual(f.read().split().count("./qv_desktop_holder.exe"), 2,
                             "the desktop holder starts again on the next server")
        for pid, _ in servers:
            self.assertFalse(stand_ins.alive(int(pid)), "a server outlived the set-up's end")


if __name__ == "__main__":
    unittest.main()
