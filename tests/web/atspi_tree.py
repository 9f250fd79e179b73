"""Prints, as JSON, the tree of the web document named by the first argument,
as AT-SPI shows it to a screen reader on the session bus of this process's
environment: for each node its role, name, description, whether it has
the focus, its object attributes (the element's tag, class, live
politeness...), its own text when it has some, and its children. Prints null
when no application shows such a document.

Run with Debian's /usr/bin/python3, whose module pyatspi is. One run reads
the tree once: a client that reads it again and again without a main loop
sees what has since gone (tests/web/screen_reader.mjs runs this afresh for
each reading). A tree that changes as it is read (an object gone between
asking for a parent's children and reading one of them) is no reading: this
exits with UNSETTLED and the error, and the caller reads again.
"""
import json
import sys

import pyatspi
from gi.repository import GLib

DEPTH = 40  # far beyond the page's; a guard against a cycle
UNSETTLED = 75  # exit status: the tree changed as it was read (EX_TEMPFAIL)


def node(accessible, depth):
    states = accessible.getState()
    found = {
        "role": accessible.getRoleName(),
        "name": accessible.name or "",
        "description": accessible.description or "",
        "focused": states.contains(pyatspi.STATE_FOCUSED),
        "attributes": dict(a.split(":", 1) for a in accessible.getAttributes() if ":" in a),
    }
    try:
        text = accessible.queryText()
        found["text"] = text.getText(0, -1)
    except NotImplementedError:
        pass
    if depth < DEPTH:
        found["children"] = [node(child, depth + 1) for child in accessible if child is not None]
    return found


def document(accessible, title, depth=0):
    if accessible.getRoleName() == "document web" and accessible.name == title:
        return accessible
    if depth >= DEPTH:
        return None
    for child in accessible:
        if child is None:
            continue
        found = document(child, title, depth + 1)
        if found is not None:
            return found
    return None


def main():
    title = sys.argv[1]
    desktop = pyatspi.Registry.getDesktop(0)
    for application in desktop:
        if application is None:
            continue
        found = document(application, title)
        if found is not None:
            print(json.dumps(node(found, 0)))
            return
    print("null")


if __name__ == "__main__":
    try:
        main()
    except GLib.Error as error:
        print(f"the tree changed as it was read: {error}", file=sys.stderr)
        sys.exit(UNSETTLED)
