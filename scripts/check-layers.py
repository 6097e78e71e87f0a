#!/usr/bin/env python3
"""Checks that the GUI's sources include only their own layer or those below.

The order is the one of native/windows/app/LAYERS.md. Exit status 1 and one
line per upward include when there is any.
"""
import pathlib
import re
import sys

ORDER = ['shell/base', 'danmaku', 'canvas/toolkit', 'shell/model', 'canvas/framework', 'pages', 'player',
         'controller', 'shell/program']
APP = 'native/windows/app/'


def layer(path):
    for i, name in enumerate(ORDER):
        if path.startswith(APP + name + '/'):
            return i
    return None


def main():
    root = pathlib.Path(__file__).resolve().parent.parent
    bad = []
    for f in sorted((root / APP).rglob('*')):
        if f.suffix not in ('.h', '.cpp'):
            continue
        rel = f.relative_to(root).as_posix()
        # Tests may use any layer to set up what they check.
        if '/tests/' in rel:
            continue
        own = layer(rel)
        if own is None:
            continue
        for inc in re.findall(r'#include "([^"]+)"', f.read_text(encoding='utf-8')):
            other = layer(inc)
            if other is not None and other > own:
                bad.append(f'{rel}: includes {inc} from a higher layer')
    for line in bad:
        print(line)
    return 1 if bad else 0


if __name__ == '__main__':
    sys.exit(main())
