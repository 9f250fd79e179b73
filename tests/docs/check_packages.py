#!/usr/bin/env python3
"""scripts/packages.txt names each package once, and each thing that a check
looks for once, in groups that scripts/deps.sh asks for: a package named
twice drifts apart, a thing brought by two packages names either in a
message, and a group that no script asks for is never installed.

    check_packages.py SOURCE_DIR
"""
import os
import re
import sys


def problems(list_text, deps_text):
    asked = set(re.findall(r'packages_of ([^)]*)\)', deps_text))
    asked = {group for groups in asked for group in groups.split()}
    found, packages, things = [], {}, {}
    for number, line in enumerate(list_text.splitlines(), 1):
        if re.match(r'\s*(#|$)', line):
            continue
        fields = line.split()
        if len(fields) < 2:
            found.append(f'{number}: no package')
            continue
        groups, package, brings = fields[0].split(','), fields[1], fields[2:]
        if package in packages:
            found.append(f'{number}: {package} is named on line {packages[package]} too')
        packages.setdefault(package, number)
        for group in groups:
            if group not in asked:
                found.append(f'{number}: no script asks for the group {group}')
        for thing in brings:
            if thing in things:
                found.append(f'{number}: {thing} is brought by line {things[thing]} too')
            things.setdefault(thing, number)
    return found


def main():
    root = sys.argv[1]
    with open(os.path.join(root, 'scripts/packages.txt'), encoding='utf-8') as f:
        list_text = f.read()
    with open(os.path.join(root, 'scripts/deps.sh'), encoding='utf-8') as f:
        deps_text = f.read()
    found = problems(list_text, deps_text)
    for problem in found:
        print(f'scripts/packages.txt:{problem}')
    return 1 if found else 0


if __name__ == '__main__':
    sys.exit(main())
