#!/usr/bin/env python3
"""Checks that the GUI's sources include only the layers theirs may use.

The rule is the one of native/windows/app/LAYERS.md: each folder has a rank
and the folders it may use; it may include its own folder and, through them,
every folder they may use, never one of a higher rank nor a sibling it was
not given. A source in a folder with no layer fails too, so a new folder gets
its row here and in LAYERS.md. Exit status 1 and one line per fault.
"""
import pathlib
import re
import sys

APP = 'native/windows/app/'

# folder: (rank, the folders it may use directly). Files directly in the app
# folder are the programs' entry points and may use every layer.
LAYERS = {
    'shell/base': (0, []),
    'canvas/toolkit': (1, ['shell/base']),
    'danmaku': (1, ['shell/base']),
    'shell/model': (2, ['canvas/toolkit', 'shell/base']),
    'canvas/framework': (3, ['shell/model', 'canvas/toolkit']),
    'player': (3, ['shell/model', 'canvas/toolkit', 'danmaku']),
    'pages': (4, ['canvas/framework', 'shell/model']),
    'controller': (5, ['pages', 'player', 'canvas/framework', 'shell/model']),
    'shell/program': (6, ['controller', 'pages', 'player', 'canvas/framework', 'shell/model',
                          'canvas/toolkit', 'danmaku', 'shell/base']),
}
ENTRY = ''  # the app folder itself

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def usable(layers=LAYERS):
    """Each folder's own folder and everything it may use, directly or not."""
    out = {}

    def reach(name, seen=()):
        if name in out:
            return out[name]
        if name in seen:
            raise ValueError('the layers use each other in a circle: ' + ' > '.join(seen + (name, )))
        got = {name}
        for lower in layers[name][1]:
            got |= reach(lower, seen + (name, ))
        out[name] = got
        return got

    for name in layers:
        reach(name)
    out[ENTRY] = set(layers) | {ENTRY}
    return out


def folder_of(path):
    """The layer folder of a path under the app folder: ENTRY for a file
    directly in it, None for a path outside it; else the folder's relative
    name (which may be no layer)."""
    if not path.startswith(APP):
        return None
    rest = path[len(APP):]
    if '/' not in rest:
        return ENTRY
    for name in sorted(LAYERS, key=len, reverse=True):
        if rest.startswith(name + '/'):
            return name
    parts = rest.split('/')
    # shell/ and canvas/ group layers; a new folder there is named with its group.
    return '/'.join(parts[:2]) if parts[0] in ('shell', 'canvas') and len(parts) > 2 else parts[0]


def is_test(path):
    # Tests may use any layer to set up what they check.
    return '/tests/' in path


def check(sources, layers=LAYERS):
    """sources: (path relative to the repository, text) pairs. Returns the
    faults, one line each."""
    allowed = usable(layers)
    bad = []
    for path, text in sources:
        own = folder_of(path)
        if own is None or is_test(path):
            continue
        if own not in allowed:
            bad.append(f'{path}: the folder {APP}{own} has no layer; give it a row in '
                       f'{APP}LAYERS.md and in scripts/check-layers.py')
            continue
        for inc in INCLUDE.findall(text):
            other = folder_of(inc)
            if other is None or other in allowed[own]:
                continue
            if other not in allowed:
                bad.append(f'{path}: includes {inc} from {APP}{other}, a folder with no layer')
            elif layers[other][0] > layers[own][0]:
                bad.append(f'{path}: includes {inc} from a higher layer ({other} above {own})')
            else:
                bad.append(f'{path}: includes {inc} from {other}, which {own} may not use')
    return bad


def main():
    root = pathlib.Path(__file__).resolve().parent.parent
    sources = []
    for f in sorted((root / APP).rglob('*')):
        if f.suffix in ('.h', '.cpp') and f.is_file():
            sources.append((f.relative_to(root).as_posix(), f.read_text(encoding='utf-8')))
    bad = check(sources)
    for line in bad:
        print(line)
    return 1 if bad else 0


if __name__ == '__main__':
    sys.exit(main())
