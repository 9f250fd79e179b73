"""What the checkers' own tests share: a small tree written from a table of
files, and a table of document lines checked against the findings, each line
giving its finding or none."""
import os


def write_tree(root, files):
    for path, text in files.items():
        os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
        with open(os.path.join(root, path), 'w', encoding='utf-8') as f:
            f.write(text)


def expect_findings(test, findings, cases, document='README.md', first_line=3):
    """Each case, a (line, expected) pair written from first_line of document
    on, gives exactly one finding on its line that holds expected, or none
    where expected is None; and there are no other findings."""
    for number, (line, expected) in enumerate(cases, first_line):
        found = [f for f in findings if f.startswith('%s:%d:' % (document, number))]
        with test.subTest(line=line):
            if expected is None:
                test.assertEqual(found, [])
            else:
                test.assertEqual(len(found), 1, found)
                test.assertIn(expected, found[0])
    test.assertEqual(len(findings), sum(1 for _, e in cases if e), findings)
