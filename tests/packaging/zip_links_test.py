#!/usr/bin/env python3
"""zip_links.py on a small ZIP of its own: links to what it holds pass, and
each kind of fault is reported on its line, from the ZIP as from the folder."""
import os
import contextlib
import io
import sys
import tempfile
import unittest
import zipfile

sys.dont_write_bytecode = True  # no __pycache__ left in the sources
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import zip_links  # noqa: E402
from case_table import expect_findings, write_tree  # noqa: E402  (zip_links puts tests/docs on the path)

TOP = 'glsketch-1.0.0-test'  # the ZIP's one folder, as CPack makes it
INSIDE = {
    'LICENSE.txt': 'MIT\n',
    'docs/guide.md': '# Guide\n\n## Building it\n\nBack to [the README](../README.md).\n',
    'docs/picture.png': 'not really a picture\n',
    # Drawn from the tree's data, which the ZIP does not carry.
    'docs/drawn.svg': '<svg><metadata><dc:source>bench/results/data.json</dc:source></metadata></svg>\n',
}
# Beside the ZIP's folder when it is checked unpacked: there, but not in the ZIP.
OUTSIDE = {
    'tests/check.py': '\n',
    'notes.md': '# Notes\n',
}

# Each line of the README under test, and the finding it must give (None: it
# must pass).
CASES = [
    ('[guide](docs/guide.md), [there](docs/guide.md#building-it), [licence](LICENSE.txt)', None),
    ('![a picture](docs/picture.png), <img src="docs/picture.png" width="9">, [docs](docs/)', None),
    ('[self](#cases), [web](https://example.org/x#y), `[code](gone.md)`', None),
    ('see [the tour](docs/tour.md)', 'link to docs/tour.md, which does not exist'),
    ('see [the licence](LICENSE)', 'link to LICENSE, which does not exist'),
    ('see [there](docs/guide.md#nowhere)', 'docs/guide.md has no heading with the anchor #nowhere'),
    ('<img src="docs/gone.png" alt="x">', 'link to docs/gone.png, which does not exist'),
    ('[ref]: docs/gone.md', 'link to docs/gone.md, which does not exist'),
    ('the [check](../tests/check.py)', 'link to ../tests/check.py, which leads out of the ZIP'),
    ('the [notes](../notes.md)', 'link to ../notes.md, which leads out of the ZIP'),
    ('![drawn from data the ZIP does not carry](docs/drawn.svg)', None),
]


def readme():
    lines = ['# Cases', ''] + [line for line, _ in CASES]
    # Fenced code holds commands, not links: nothing there is checked.
    lines += ['```sh', '[x](gone.md)', '```']
    return '\n'.join(lines) + '\n'


class ZipLinksTest(unittest.TestCase):
    def test_each_case_from_the_folder_and_from_the_zip(self):
        with tempfile.TemporaryDirectory() as root:
            folder = os.path.join(root, TOP)
            write_tree(folder, dict(INSIDE, **{'README.md': readme()}))
            write_tree(root, OUTSIDE)
            with self.subTest(checked='folder'):
                expect_findings(self, zip_links.check(folder), CASES)
            archive = os.path.join(root, TOP + '.zip')
            with zipfile.ZipFile(archive, 'w') as z:
                for name in sorted(INSIDE) + ['README.md']:
                    z.write(os.path.join(folder, name), TOP + '/' + name)
            with self.subTest(checked='zip'):
                expect_findings(self, zip_links.check(archive), CASES)
            with contextlib.redirect_stdout(io.StringIO()) as printed:
                self.assertEqual(zip_links.main(['zip_links.py', archive]), 1)
            self.assertIn(archive + ': README.md:6: link to docs/tour.md', printed.getvalue())

    def test_a_zip_without_a_readme_is_a_finding(self):
        with tempfile.TemporaryDirectory() as root:
            write_tree(root, INSIDE)
            self.assertEqual(zip_links.check(root), [
                'README.md: missing',
                'docs/guide.md:5: link to ../README.md, which does not exist'])

    def test_a_zip_whose_links_all_lead_inside_passes(self):
        with tempfile.TemporaryDirectory() as root:
            write_tree(root, dict(INSIDE, **{'README.md': '# R\n\n' + CASES[0][0] + '\n'}))
            self.assertEqual(zip_links.check(root), [])
            with contextlib.redirect_stdout(io.StringIO()):
                self.assertEqual(zip_links.main(['zip_links.py', root]), 0)


if __name__ == '__main__':
    unittest.main()
