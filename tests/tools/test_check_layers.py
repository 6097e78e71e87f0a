"""scripts/check-layers.py over in-memory sources: which includes it lets
through, which it reports and how, and that its table is LAYERS.md's."""
import importlib.util
import pathlib
import re
import unittest

ROOT = pathlib.Path(__file__).resolve().parents[2]
_spec = importlib.util.spec_from_file_location('check_layers', ROOT / 'scripts' / 'check-layers.py')
layers = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(layers)

APP = 'native/windows/app/'


def faults(path, *includes):
    text = ''.join('#include "%s"\n' % inc for inc in includes)
    return layers.check([(APP + path, text)])


class Includes(unittest.TestCase):
    # (the including file, the included header, what the fault says; None: allowed)
    CASES = [
        ('player/playback.cpp', APP + 'shell/model/app_state.h', None),
        ('player/playback.cpp', APP + 'canvas/toolkit/painter.h', None),
        ('player/playback.cpp', APP + 'shell/base/json_value.h', None),
        ('player/playback.cpp', APP + 'danmaku/schedule.h', None),
        ('player/playback.cpp', APP + 'pages/page_table.h', 'from a higher layer'),
        ('player/playback.cpp', APP + 'controller/actions.h', 'from a higher layer'),
        ('player/playback.cpp', APP + 'canvas/framework/page_painter.h', 'player may not use'),
        ('pages/home_page.cpp', APP + 'player/player_state.h', 'pages may not use'),
        ('danmaku/schedule.cpp', APP + 'shell/base/json_value.h', None),
        ('danmaku/schedule.cpp', APP + 'canvas/toolkit/painter.h', 'danmaku may not use'),
        ('danmaku/schedule.cpp', APP + 'player/player_state.h', 'from a higher layer'),
        ('shell/model/app_state.cpp', APP + 'danmaku/schedule.h', 'shell/model may not use'),
        ('shell/base/json_value.cpp', APP + 'shell/model/app_state.h', 'from a higher layer'),
        ('controller/actions.cpp', APP + 'shell/base/json_value.h', None),
        ('controller/actions.cpp', APP + 'danmaku/schedule.h', None),
        ('shell/program/app_main_win.cpp', APP + 'controller/actions.h', None),
        ('main_win.cpp', APP + 'shell/program/main_window_win.h', None),
        ('canvas/toolkit/painter.cpp', 'internal/codec/utf8.h', None),
        ('canvas/toolkit/painter.cpp', 'gtest/gtest.h', None),
        ('player/tests/mpv/mpv_test.cpp', APP + 'controller/actions.h', None),
    ]

    def test_table(self):
        for path, inc, want in self.CASES:
            with self.subTest(path=path, include=inc):
                got = faults(path, inc)
                if want is None:
                    self.assertEqual(got, [])
                else:
                    self.assertEqual(len(got), 1, got)
                    self.assertIn(want, got[0])
                    self.assertTrue(got[0].startswith(APP + path + ': includes ' + inc))

    def test_every_bad_include_of_a_file_is_reported(self):
        got = faults('player/window.cpp', APP + 'pages/a.h', APP + 'shell/model/b.h',
                     APP + 'canvas/framework/c.h')
        self.assertEqual(len(got), 2, got)

    def test_an_include_with_blanks_is_still_read(self):
        got = layers.check([(APP + 'player/p.cpp', '  #  include "%spages/a.h"\n' % APP)])
        self.assertEqual(len(got), 1, got)


class UnknownFolders(unittest.TestCase):
    def test_a_source_in_a_folder_without_a_layer_fails(self):
        for path, folder in [('overlay/overlay.cpp', 'overlay'),
                             ('shell/tools/x.cpp', 'shell/tools'),
                             ('canvas/widgets/w.h', 'canvas/widgets')]:
            with self.subTest(path=path):
                got = faults(path, APP + 'shell/base/json_value.h')
                self.assertEqual(len(got), 1, got)
                self.assertIn('the folder %s%s has no layer' % (APP, folder), got[0])
                self.assertIn('LAYERS.md', got[0])

    def test_including_from_a_folder_without_a_layer_fails(self):
        got = faults('player/p.cpp', APP + 'overlay/overlay.h')
        self.assertEqual(len(got), 1, got)
        self.assertIn('a folder with no layer', got[0])

    def test_a_circle_in_the_table_is_refused(self):
        table = {'a': (0, ['b']), 'b': (0, ['a'])}
        with self.assertRaises(ValueError):
            layers.check([], table)


class TheTableIsLayersMd(unittest.TestCase):
    """The script's table says what LAYERS.md says: each row's folder, what it
    may use, and the ranks of its first paragraph."""

    SHORT = {'base': 'shell/base', 'toolkit': 'canvas/toolkit', 'model': 'shell/model',
             'framework': 'canvas/framework', 'program': 'shell/program'}

    def folder(self, word):
        return self.SHORT.get(word, word)

    def test_rows_and_ranks(self):
        text = (ROOT / APP / 'LAYERS.md').read_text(encoding='utf-8')
        rows = {}
        for line in text.splitlines():
            m = re.match(r'\| `([a-z/]+)` \|[^|]*\|[^|]*\| ([^|]*) \|$', line)
            if m:
                rows[m.group(1)] = m.group(2)
        self.assertEqual(set(rows), set(layers.LAYERS))
        for name, uses in rows.items():
            with self.subTest(folder=name):
                if uses == 'everything':
                    want = set(layers.LAYERS) - {name}
                else:
                    named = {self.folder(w.strip()) for w in uses.split(',')}
                    want = named & set(layers.LAYERS)  # "the core" is no folder here
                self.assertEqual(set(layers.LAYERS[name][1]), want)
        ranks = re.search(r'Ranks: (.*?)\.', ' '.join(text.split())).group(1)
        for part in ranks.split(';'):
            words, rank = part.strip().rsplit(' ', 1)
            for word in re.split(r',| and ', words):
                if word.strip():
                    self.assertEqual(layers.LAYERS[self.folder(word.strip())][0], int(rank), word)


class TheTree(unittest.TestCase):
    def test_the_repository_passes(self):
        self.assertEqual(layers.main(), 0)


if __name__ == '__main__':
    unittest.main()
