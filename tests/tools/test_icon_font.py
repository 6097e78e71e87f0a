"""The stand-in icon font of the Wine prefixes (tools/iconfont): built from
its source, it has a glyph for every icon code point the program draws, under
both family names, laid out so that Wine's GDI+ centres and keeps it."""
import importlib.util
import pathlib
import re
import tempfile
import unittest

from fontTools.ttLib import TTFont

ROOT = pathlib.Path(__file__).resolve().parents[2]
_spec = importlib.util.spec_from_file_location('make_icon_font',
                                               ROOT / 'tools' / 'iconfont' / 'make_icon_font.py')
iconfont = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(iconfont)

# Icon code points as the sources write them: L'\uE768', u"\uE8E1", 0xE735.
CODE_POINT = re.compile(r'\\u([Ee][0-9A-Fa-f]{3})|\b0x([Ee][0-9A-Fa-f]{3})\b')


def code_points_in_sources():
    found = {}
    app = ROOT / 'native' / 'windows' / 'app'
    for f in app.rglob('*'):
        if f.suffix not in ('.h', '.cpp') or '/tests/' in f.as_posix():
            continue
        for m in CODE_POINT.finditer(f.read_text(encoding='utf-8')):
            found.setdefault(int(m.group(1) or m.group(2), 16), f.relative_to(ROOT).as_posix())
    return found


class IconFont(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.TemporaryDirectory()
        iconfont.write_fonts(cls.dir.name)
        cls.fonts = {family: TTFont(pathlib.Path(cls.dir.name) / name)
                     for family, name in iconfont.FAMILIES.items()}

    @classmethod
    def tearDownClass(cls):
        cls.dir.cleanup()

    def test_both_family_names(self):
        self.assertEqual(set(self.fonts), {'Segoe Fluent Icons', 'Segoe MDL2 Assets'})
        for family, font in self.fonts.items():
            with self.subTest(family=family):
                self.assertEqual(font['name'].getDebugName(1), family)
                self.assertEqual(font['name'].getDebugName(2), 'Regular')

    def test_every_code_point_the_program_draws_has_a_glyph(self):
        used = code_points_in_sources()
        self.assertGreater(len(used), 20, 'the sources were read')
        for family, font in self.fonts.items():
            cmap = font.getBestCmap()
            for cp, where in sorted(used.items()):
                with self.subTest(family=family, code_point='U+%04X' % cp, used_in=where):
                    self.assertIn(cp, cmap)

    def test_glyphs_are_drawn_distinct_and_fit_their_advance(self):
        font = self.fonts['Segoe Fluent Icons']
        glyf, hmtx = font['glyf'], font['hmtx']
        upm = font['head'].unitsPerEm
        outlines = {}
        for cp, name in sorted(font.getBestCmap().items()):
            if cp == 0x20:
                continue
            with self.subTest(code_point='U+%04X' % cp):
                g = glyf[name]
                self.assertGreater(g.numberOfContours, 0, 'the glyph has ink')
                advance, lsb = hmtx[name]
                # Wine draws the ink from the pen: it starts there and its
                # width is the advance, so a centred box centres the icon.
                self.assertEqual(g.xMin, 0)
                self.assertEqual(lsb, 0)
                self.assertLessEqual(abs(g.xMax - advance), 2)
                # The advance and GDI+'s padding (a third of the size) fit a
                # box of 1.07 times the size.
                self.assertLessEqual(advance / upm + 1 / 3, 1.07)
                self.assertGreater(g.yMax, 0)
                self.assertLess(g.yMin, font['hhea'].ascent)
                coords = tuple(g.getCoordinates(glyf)[0])
                self.assertNotIn(coords, outlines, 'the same outline as U+%04X' %
                                 outlines.get(coords, 0))
                outlines[coords] = cp

    def test_the_same_source_makes_the_same_file(self):
        # Set-up copies the font into a prefix only when the bytes differ.
        with tempfile.TemporaryDirectory() as again:
            iconfont.write_fonts(again)
            for name in iconfont.FAMILIES.values():
                with self.subTest(file=name):
                    self.assertEqual((pathlib.Path(again) / name).read_bytes(),
                                     (pathlib.Path(self.dir.name) / name).read_bytes())


if __name__ == '__main__':
    unittest.main()
