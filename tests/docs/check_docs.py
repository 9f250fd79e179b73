#!/usr/bin/env python3
"""Checks that the documents (README.md, CONTRIBUTING.md, docs/*.md) name
only what exists.

    check_docs.py SOURCE_DIR [FILE.md...]

With no files, it reads every *.md at the top of the tree and in docs/:
documents(), where to start reading after this. What it checks, in
the prose and tables (never inside fenced code blocks, which hold commands
to type rather than names):

- a link or image whose target is relative (in Markdown, or an HTML <img>
  or <a> tag): the file or folder must exist,
  and an anchor (#...) must be a heading of the target document (as GitHub
  makes a heading's anchor) or an id="..." in it;
- a picture (SVG) that names the data it was drawn from, as
  bench/pictures.py's do (<dc:source> in its metadata, paths from the
  tree's top): each of those files must exist;
- a code span that is a path in the repository (it begins with one of the
  repository's top-level folders, or is one of its top-level files): it
  must exist;
- a code span `name()` or `Object.name()`: a function of that name must be
  defined (in C++, JavaScript, Python, shell or CMake) in one of the files
  that the same document names, so that a function renamed is missed even
  where another program of the tree (a benchmark, a test's stand-in) has one
  of the old name;
- a code span `Suite.Test` or `Suite.*`, both parts beginning with a capital
  letter: a GoogleTest test TEST(Suite, Test), TEST_F or TEST_P (any test
  of the suite, for the *) must be in tests/;
- a footnote [^name] must have its note, a line [^name]: ..., in the same
  document, and a note must have a footnote pointing to it: GitHub shows
  neither a note that nothing points to nor, as a footnote, a mark without
  its note.

docs/testing.md states these rules for writers. Every finding is printed as
FILE:LINE: what is wrong; the exit status is 1 when there is one.
"""
import functools
import os
import re
import sys

SOURCE_SUFFIXES = ('.cpp', '.h', '.js', '.mjs', '.py', '.sh', '.cmake')
# Folders of the tree that hold no sources of the project's own.
SKIPPED_DIRS = ('.git', 'node_modules', 'dist')

FENCE = re.compile(r'^ {0,3}(`{3,}|~{3,})')
CODE_SPAN = re.compile(r'(?<!`)(`+)(?!`)(.+?)(?<!`)\1(?!`)')
# [text](target) and ![alt](target); the target may be in <angle brackets>
# and may have a "title".
LINK = re.compile(r'!?\[(?:[^\[\]]|\[[^\]]*\])*\]\(\s*<?([^)\s>]*)>?(?:\s+"[^"]*")?\s*\)')
REFERENCE = re.compile(r'^ {0,3}\[(?!\^)[^\]]+\]:\s*<?(\S+?)>?(?:\s+"[^"]*")?\s*$')
# A footnote's mark [^name], and its note: a line that begins [^name]:.
FOOTNOTE = re.compile(r'\[\^([^\]\s]+)\](?!:)')
FOOTNOTE_NOTE = re.compile(r'^ {0,3}\[\^([^\]\s]+)\]:')
HEADING = re.compile(r'^ {0,3}(#{1,6})\s+(.*?)\s*#*\s*$')
HTML_ID = re.compile(r'\bid="([^"]+)"')
# <img src="..."> and <a href="...">, which a document uses where Markdown
# has no way to give an image's width.
HTML_LINK = re.compile(r'<(?:img|a)\b[^>]*?\b(?:src|href)="([^"]*)"')
# The data files a picture names in its metadata, blank-separated.
PICTURE_SOURCE = re.compile(r'<dc:source>([^<]*)</dc:source>')
FUNCTION = re.compile(r'^(?:([A-Za-z_$][\w$]*)\.)?([A-Za-z_$][\w$]*)\(\)$')
GTEST = re.compile(r'^([A-Z]\w*)\.([A-Z]\w*|\*)$')
SCHEME = re.compile(r'^[A-Za-z][A-Za-z0-9+.-]*:')


def source_files(root):
    for folder, dirs, files in os.walk(root):
        dirs[:] = sorted(d for d in dirs
                         if d not in SKIPPED_DIRS and not d.startswith('build'))
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES) or name == 'CMakeLists.txt':
                yield os.path.join(folder, name)


def read(path):
    with open(path, encoding='utf-8') as f:
        return f.read()


def definition_patterns(name):
    n = re.escape(name)
    return [
        # C++: a definition begins at the line's start (declarations end in ;).
        re.compile(r'^[A-Za-z_][\w:<>,*& ]*?\b' + n + r'\s*\((?![^\n]*\);\s*(?://[^\n]*)?$)', re.M),
        # JavaScript: function name(, name: function(, name = (...) =>, and
        # a method name(...) {.
        re.compile(r'\bfunction\s*\*?\s*' + n + r'\s*\('),
        re.compile(r'(?<![\w$.])' + n + r'\s*[:=]\s*(?:async\s+)?(?:function\b|\([^()]*\)\s*=>)'),
        re.compile(r'^\s*(?:async\s+)?' + n + r'\s*\([^()]*\)\s*\{', re.M),
        # Python, shell and CMake.
        re.compile(r'^\s*def\s+' + n + r'\s*\(', re.M),
        re.compile(r'^\s*(?:function\s+)?' + n + r'\s*\(\)\s*\{', re.M),
        re.compile(r'^\s*(?:function|macro)\(\s*' + n + r'\b', re.M | re.I),
    ]


def github_anchor(heading):
    """The anchor GitHub gives a heading: lower case, punctuation dropped,
    spaces made hyphens."""
    text = re.sub(r'!?\[([^\]]*)\]\([^)]*\)', r'\1', heading)  # a link's text only
    text = text.replace('`', '').lower()
    text = ''.join(c for c in text if c.isalnum() or c in ' -_')
    return text.replace(' ', '-')


def prose_lines(path):
    """The document's lines outside fenced code, with their numbers."""
    lines = []
    in_fence = None
    for number, line in enumerate(read(path).splitlines(), 1):
        fence = FENCE.match(line)
        if fence:
            if in_fence is None:
                in_fence = fence.group(1)[0]
            elif fence.group(1)[0] == in_fence:
                in_fence = None
            continue
        if in_fence is None:
            lines.append((number, line))
    return lines


# Read once a document, however many links lead into it.
@functools.lru_cache(maxsize=None)
def anchors_of(path):
    anchors, seen = set(), {}
    for _, line in prose_lines(path):
        anchors.update(HTML_ID.findall(line))
        heading = HEADING.match(line)
        if heading:
            base = github_anchor(heading.group(2))
            count = seen.get(base, 0)
            seen[base] = count + 1
            anchors.add(base if count == 0 else '%s-%d' % (base, count))
    return anchors


class Checker:
    def __init__(self, root, picture_sources=True):
        """picture_sources: whether a picture's data files must exist too (in
        the tree; a ZIP carries the pictures without their data)."""
        self.root = os.path.abspath(root)
        self.picture_sources = picture_sources
        self.sources = {path: read(path) for path in source_files(self.root)}
        tests_dir = os.path.join(self.root, 'tests') + os.sep
        self.gtests = set()
        for path, text in self.sources.items():
            if path.startswith(tests_dir) and path.endswith('.cpp'):
                for suite, test in re.findall(r'\bTEST(?:_F|_P)?\(\s*(\w+)\s*,\s*(\w+)\s*\)', text):
                    self.gtests.add((suite, test))
        top = os.listdir(self.root)
        self.top_dirs = {d for d in top if os.path.isdir(os.path.join(self.root, d))
                         and d not in SKIPPED_DIRS and not d.startswith('build')}
        self.top_files = {f for f in top if os.path.isfile(os.path.join(self.root, f))}
        self.defined = {}
        self.findings = []

    def report(self, doc, number, message):
        self.findings.append('%s:%d: %s' % (os.path.relpath(doc, self.root), number, message))

    def defined_in(self, name, qualifier):
        """The source files that define the function."""
        key = (qualifier, name)
        if key not in self.defined:
            patterns = definition_patterns(name)
            self.defined[key] = {
                path for path, text in self.sources.items()
                if (qualifier is None or re.search(r'(?<![\w$])\$?' + re.escape(qualifier) + r'\b', text))
                and any(p.search(text) for p in patterns)}
        return self.defined[key]

    def check_link(self, doc, number, target):
        if not target or SCHEME.match(target):
            return  # a web address or mail: not this check's business
        path, _, anchor = target.partition('#')
        where = os.path.normpath(os.path.join(os.path.dirname(doc), path)) if path else doc
        if not os.path.exists(where):
            self.report(doc, number, 'link to %s, which does not exist' % target)
        elif where.endswith('.svg') and self.picture_sources:
            for source in ' '.join(PICTURE_SOURCE.findall(read(where))).split():
                if not os.path.exists(os.path.join(self.root, source)):
                    self.report(doc, number, 'picture %s is drawn from %s, which does not exist'
                                % (target, source))
        elif anchor and where.endswith('.md') and anchor not in anchors_of(where):
            self.report(doc, number, 'link to %s: %s has no heading with the anchor #%s'
                        % (target, os.path.relpath(where, self.root), anchor))

    def path_in_tree(self, span):
        """The path that a code span names in the tree, or None."""
        if re.search(r'[\s<>*?\[\]{}$]', span):
            return None  # a command, a placeholder or a pattern: no single path
        first = span.split('/')[0]
        if ('/' in span and first in self.top_dirs) or span in self.top_files:
            return os.path.join(self.root, span)
        return None

    def check_span(self, doc, number, span, named_files):
        span = span.strip()
        function = FUNCTION.match(span)
        if function:
            qualifier, name = function.groups()
            where = self.defined_in(name, qualifier)
            if not where:
                self.report(doc, number, 'function %s is defined nowhere in the sources' % span)
            elif not where & named_files:
                self.report(doc, number, 'function %s is defined in no file that this document names '
                            '(only in %s)' % (span, ', '.join(sorted(os.path.relpath(w, self.root)
                                                                   for w in where))))
            return
        test = GTEST.match(span)
        if test:
            suite, name = test.groups()
            found = any(s == suite and (name == '*' or t == name) for s, t in self.gtests)
            if not found:
                self.report(doc, number, 'test %s is in no TEST, TEST_F or TEST_P under tests/' % span)
            return
        path = self.path_in_tree(span)
        if path is not None and not os.path.exists(path):
            self.report(doc, number, 'file %s does not exist' % span)

    def check(self, doc):
        lines = prose_lines(doc)
        named_files = set()
        for _, line in lines:
            for match in CODE_SPAN.finditer(line):
                path = self.path_in_tree(match.group(2).strip())
                if path is not None and os.path.isfile(path):
                    named_files.add(path)
        marks, notes = [], {}
        for number, line in lines:
            for match in CODE_SPAN.finditer(line):
                self.check_span(doc, number, match.group(2), named_files)
            prose = CODE_SPAN.sub('', line)
            for target in LINK.findall(prose) + HTML_LINK.findall(prose):
                self.check_link(doc, number, target)
            reference = REFERENCE.match(prose)
            if reference:
                self.check_link(doc, number, reference.group(1))
            note = FOOTNOTE_NOTE.match(prose)
            if note:
                notes.setdefault(note.group(1), number)
            marks += [(number, name) for name in FOOTNOTE.findall(prose)]
        for number, name in marks:
            if name not in notes:
                self.report(doc, number, 'footnote [^%s] has no note' % name)
        pointed = {name for _, name in marks}
        for name, number in notes.items():
            if name not in pointed:
                self.report(doc, number, 'note [^%s] has no footnote pointing to it' % name)


def documents(root):
    """The documents that people read: every *.md at the top of the tree
    (README.md, CONTRIBUTING.md) and in docs/."""
    found = []
    for folder in (root, os.path.join(root, 'docs')):
        found += sorted(os.path.join(folder, f) for f in os.listdir(folder)
                        if f.endswith('.md') and os.path.isfile(os.path.join(folder, f)))
    return found


def main(argv):
    if len(argv) < 2:
        print(__doc__.strip().splitlines()[3], file=sys.stderr)
        return 2
    root = argv[1]
    docs = argv[2:] or documents(root)
    checker = Checker(root)
    for doc in docs:
        checker.check(os.path.abspath(doc))
    for finding in checker.findings:
        print(finding)
    print('%d documents checked, %d findings' % (len(docs), len(checker.findings)))
    return 1 if checker.findings else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
