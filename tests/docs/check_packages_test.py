#!/usr/bin/env python3
"""check_packages.py on small lists: a sound one passes, and each kind of
fault is reported on its line."""
import os
import sys
import unittest

sys.dont_write_bytecode = True  # no __pycache__ left in the sources
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_packages  # noqa: E402

DEPS = 'BUILD=$(packages_of build)\nTEST=$(packages_of build test)\n'
SOUND = '# a note\nbuild  cmake  cmake\ntest,build  xvfb  Xvfb\n\ntest  libgl1-mesa-dri\n'

# A line added to the sound list, and the finding it must give.
CASES = [
    ('test  cmake', '6: cmake is named on line 2 too'),
    ('test  xserver-xorg  Xvfb', '6: Xvfb is brought by line 3 too'),
    ('tset  jq  jq', '6: no script asks for the group tset'),
    ('test', '6: no package'),
]


class CheckPackages(unittest.TestCase):
    def test_a_sound_list_has_no_findings(self):
        self.assertEqual(check_packages.problems(SOUND, DEPS), [])

    def test_each_fault_is_found_on_its_line(self):
        for line, finding in CASES:
            with self.subTest(line=line):
                self.assertEqual(check_packages.problems(SOUND + line + '\n', DEPS), [finding])


if __name__ == '__main__':
    unittest.main()
