#!/usr/bin/env python3
"""Checks that the documents in a ZIP lead only to what the ZIP holds.

    zip_links.py ZIP_OR_FOLDER...

A ZIP is unpacked into a temporary folder, which is removed afterwards; a
folder is taken as the ZIP unpacked. What the ZIP holds is what is in its
one top folder, as CPack makes it, and there must be a README.md. In each
Markdown file in it, every relative link or image (read as
tests/docs/check_docs.py reads them, outside fenced code) must lead to a file
or folder inside the ZIP, and an anchor to a heading of the document it
names. A person who unpacks a ZIP has it alone, not the repository: a link
out of it, into tests/ or scripts/, leads nowhere.

Every finding is printed as ZIP: FILE:LINE: what is wrong; the exit status
is 1 when there is one.
"""
import os
import sys
import tempfile
import zipfile

sys.dont_write_bytecode = True  # no __pycache__ left in the sources
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'docs'))
import check_docs  # noqa: E402  (the documents' own reader of links)


def links_of(doc):
    """(line number, target) of each relative link in the Markdown file."""
    for number, line in check_docs.prose_lines(doc):
        prose = check_docs.CODE_SPAN.sub('', line)
        targets = check_docs.LINK.findall(prose) + check_docs.HTML_LINK.findall(prose)
        reference = check_docs.REFERENCE.match(prose)
        if reference:
            targets.append(reference.group(1))
        for target in targets:
            if target and not check_docs.SCHEME.match(target):
                yield number, target


def check_folder(root):
    """The findings in an unpacked ZIP, as FILE:LINE: message."""
    root = os.path.realpath(root)
    docs = sorted(os.path.join(folder, name)
                  for folder, _, names in os.walk(root) for name in names if name.endswith('.md'))
    # The ZIP carries the pictures that the documents show, not the
    # benchmarks' data they were drawn from, which is the tree's.
    checker = check_docs.Checker(root, picture_sources=False)
    if not os.path.isfile(os.path.join(root, 'README.md')):
        checker.findings.append('README.md: missing')
    for doc in docs:
        for number, target in links_of(doc):
            path = target.partition('#')[0]
            where = os.path.realpath(os.path.join(os.path.dirname(doc), path))
            if os.path.commonpath([root, where]) != root:
                checker.report(doc, number, 'link to %s, which leads out of the ZIP' % target)
            else:
                checker.check_link(doc, number, target)
    return checker.findings


def check(archive):
    if os.path.isdir(archive):
        return check_folder(archive)
    with tempfile.TemporaryDirectory(prefix='glsketch-zip-links-') as folder:
        with zipfile.ZipFile(archive) as z:
            z.extractall(folder)
        top = os.listdir(folder)
        if len(top) == 1 and os.path.isdir(os.path.join(folder, top[0])):
            folder = os.path.join(folder, top[0])
        return check_folder(folder)


def main(argv):
    if len(argv) < 2:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    status = 0
    for archive in argv[1:]:
        findings = check(archive)
        for finding in findings:
            print('%s: %s' % (archive, finding))
        print('%s: %d findings' % (archive, len(findings)))
        status |= 1 if findings else 0
    return status


if __name__ == '__main__':
    sys.exit(main(sys.argv))
