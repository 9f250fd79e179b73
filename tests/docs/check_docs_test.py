#!/usr/bin/env python3
"""check_docs.py on a small tree of its own: every name that exists passes,
and each kind of fault is reported on its line."""
import contextlib
import io
import os
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True  # no __pycache__ left in the sources
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_docs  # noqa: E402
from case_table import expect_findings, write_tree  # noqa: E402

SOURCES = {
    'app/main.cpp': 'int main(int argc, char** argv) {\n    onMouse(1);\n}\n',
    'model/placement.h': 'void onMouse(int button);\n// declared only:\nvoid declaredOnly(int x);  // a note\n',
    'model/placement.cpp': 'void onMouse(int button,\n             int state) {\n}\n',
    'web/input.js': ('var LibraryInput = {\n  $Input: {\n    onFingerUp: function(event) {\n'
                     '    },\n  },\n  glVertex2f: function(x, y) {}\n};\n'
                     'function helper(a) {}\nconst arrow = (a) => a;\n'),
    'tests/web/page.test.mjs': 'test("a click", async () => {});\n',
    'scripts/deps.sh': 'need_packages() {\n  :\n}\n',
    'tests/placement_test.cpp': ('TEST_F(PlacementTest, OnlyALeftPressPlaces) {}\n'
                                 'TEST_P(DesktopSession, ClicksLand) {}\n'),
    'build/generated.cpp': 'void onlyInABuild() {\n}\n',
    # Another program of the tree, with a callback of the same name.
    'bench/bare.cpp': 'void onMouse(int button) {\n}\nvoid onlyInTheBench() {\n}\n',
    # Pictures that name the data they were drawn from, as bench/pictures.py's do.
    'bench/results/kept.json': '{}\n',
    'bench/results/also.json': '{}\n',
    'docs/drawn.svg': '<svg><metadata><dc:source>bench/results/kept.json bench/results/also.json</dc:source>'
                      '</metadata></svg>\n',
    'docs/undrawn.svg': '<svg><metadata><dc:source>bench/results/kept.json bench/results/gone.json</dc:source>'
                        '</metadata></svg>\n',
    'docs/plain.svg': '<svg></svg>\n',
}

TARGET_DOC = '# Target\n\n## Where a click enters, `onMouse()`\n\n## Twice\n\n## Twice\n\n<a id="kept"></a>\n'

# Each line of the document under test, and the finding it must give
# (None: it must pass).
CASES = [
    ('`model/placement.cpp`, `tests/web/` and `app/main.cpp`', None),
    ('`web/input.js`, `scripts/deps.sh`: the files these functions are in', None),
    ('`onMouse()`, `main()`, `Input.onFingerUp()`, `glVertex2f()`', None),
    ('`helper()`, `arrow()`, `need_packages()`', None),
    ('`PlacementTest.OnlyALeftPressPlaces`, `DesktopSession.*`', None),
    ('[t](docs/target.md#where-a-click-enters-onmouse), [t](docs/target.md#twice-1)', None),
    ('[t](docs/target.md#kept), [self](#cases), [web](https://example.org/x#y)', None),
    ('`build-run/`, `share/man/man1/glsketch.1.gz`, `glsketch-<version>-web.zip`', None),
    ('`LICENSE.txt`, `cmake --build build`, `Shift+F10`', None),
    ('`model/gone.cpp` was moved', 'file model/gone.cpp does not exist'),
    ('`onClick()` is a rename', 'function onClick() is defined nowhere'),
    ('`declaredOnly()` has no body', 'function declaredOnly() is defined nowhere'),
    ('`onlyInABuild()` is made by the build', 'function onlyInABuild() is defined nowhere'),
    ('`onlyInTheBench()` is in no file named here',
     'function onlyInTheBench() is defined in no file that this document names (only in bench/bare.cpp)'),
    ('`Other.onFingerUp()` is not its object', 'function Other.onFingerUp() is defined nowhere'),
    ('`PlacementTest.Renamed`', 'test PlacementTest.Renamed is in no TEST'),
    ('`Gone.*`', 'test Gone.* is in no TEST'),
    ('see [the tour](docs/gone.md)', 'link to docs/gone.md, which does not exist'),
    ('see [there](docs/target.md#nowhere)', 'docs/target.md has no heading with the anchor #nowhere'),
    ('see [here](#nowhere)', 'has no heading with the anchor #nowhere'),
    ('[ref]: docs/gone.md', 'link to docs/gone.md, which does not exist'),
    ('<img src="docs/target.md" width="9">, <a href="#cases">x</a>', None),
    ('<img src="docs/gone.png" width="9" alt="x">', 'link to docs/gone.png, which does not exist'),
    ('![drawn](docs/drawn.svg), ![plain](docs/plain.svg), <img src="docs/drawn.svg" alt="x">', None),
    ('![a picture moved](docs/gone.svg)', 'link to docs/gone.svg, which does not exist'),
    ('![its data gone](docs/undrawn.svg)',
     'picture docs/undrawn.svg is drawn from bench/results/gone.json, which does not exist'),
    ('<img src="docs/undrawn.svg" alt="x">',
     'picture docs/undrawn.svg is drawn from bench/results/gone.json, which does not exist'),
    ('a fact with its note[^kept], and `[^inCode]` in code', None),
    ('[^kept]: the note, which GitHub shows at the end', None),
    ('a fact whose note is gone[^gone]', 'footnote [^gone] has no note'),
    ('[^unread]: a note that no fact points to', 'note [^unread] has no footnote pointing to it'),
]

# Files of the tree, each with a broken link, and whether the checker reads
# it when it is given no documents: those that people read, at the top and
# in docs/, and no other.
DOCUMENTS = [
    ('README.md', True),
    ('CONTRIBUTING.md', True),
    ('docs/target.md', True),
    ('docs/notes.txt', False),
    ('tests/web/README.md', False),
]


class CheckDocsTest(unittest.TestCase):
    def test_each_case_passes_or_gives_its_finding(self):
        with tempfile.TemporaryDirectory() as root:
            write_tree(root, {**SOURCES, 'docs/target.md': TARGET_DOC, 'LICENSE': ''})
            lines = ['# Cases', ''] + [line for line, _ in CASES]
            # Fenced code holds commands, not names: nothing there is checked.
            lines += ['```sh', '`nothing()` [x](gone.md) `model/gone.cpp` [^fenced]', '```']
            doc = os.path.join(root, 'README.md')
            with open(doc, 'w', encoding='utf-8') as f:
                f.write('\n'.join(lines) + '\n')
            checker = check_docs.Checker(root)
            checker.check(doc)
            expect_findings(self, checker.findings, CASES)

    def test_with_no_documents_given_it_reads_those_people_read(self):
        with tempfile.TemporaryDirectory() as root:
            write_tree(root, {path: '# A document\n\nsee [this](gone.md)\n' for path, _ in DOCUMENTS})
            out = io.StringIO()
            with contextlib.redirect_stdout(out):
                status = check_docs.main(['check_docs.py', root])
            self.assertEqual(status, 1)
            for path, read in DOCUMENTS:
                with self.subTest(path=path):
                    self.assertEqual('%s:3: link to gone.md' % path in out.getvalue(), read, out.getvalue())


if __name__ == '__main__':
    unittest.main()
