#!/usr/bin/env python3
"""Reads the output of a `ctest --repeat after-timeout:N` run and says which
tests needed a retry after a time-out. A test that timed out twice is a
hang, not a slow start, even when a later run passed: exit status 1 then.
With HUNG, the names of those tests are written there, one a line (an empty
file when there are none).

  ctest-retries.py LOG [HUNG]
"""
import re
import sys

TIMEOUT = re.compile(r'Test\s+#\d+: (\S+) \.+\s*\*\*\*Timeout')


def timeouts(lines):
    """Each test that timed out, with how often, in the order first seen."""
    counts = {}
    for line in lines:
        m = TIMEOUT.search(line)
        if m:
            counts[m.group(1)] = counts.get(m.group(1), 0) + 1
    return counts


def hung(counts):
    """The tests that timed out more than once."""
    return [name for name, n in counts.items() if n >= 2]


def report(counts):
    """The lines to print and whether the run fails."""
    if not counts:
        return [], False
    lines = ['== tests retried after a time-out:']
    lines += ['   %s (%d time-out%s)' % (name, n, '' if n == 1 else 's')
              for name, n in counts.items()]
    names = hung(counts)
    if names:
        lines.append('FAILED: timed out more than once, a hang and not a slow start: ' +
                     ', '.join(names))
    return lines, bool(names)


def main(argv):
    if len(argv) not in (2, 3):
        print(__doc__, file=sys.stderr)
        return 2
    with open(argv[1], encoding='utf-8', errors='replace') as f:
        counts = timeouts(f)
    lines, failed = report(counts)
    if len(argv) == 3:
        with open(argv[2], 'w', encoding='utf-8') as out:
            out.writelines(name + '\n' for name in hung(counts))
    for line in lines:
        print(line)
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
