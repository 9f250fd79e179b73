"""Runs Debian's Orca (/usr/bin/orca, its own launcher, unchanged) for one
test's session, with two differences:

- its debug log (--debug-file) is written line by line, not in blocks, so
  that what Orca has spoken can be read as it speaks (screen_reader.mjs);
- it is one Orca among others of the same user, each on a session bus and
  display of its own: the launcher allows one Orca per user (it looks for
  processes named "orca"), and its --replace ends the others by that name.
  This one goes by another name, and neither looks nor is found.

Arguments: Orca's own.
"""
import builtins
import importlib.machinery
import sys
import types

LAUNCHER = "/usr/bin/orca"
NAME = "glsketch-orca"  # at most 15 characters, as a process's name is

# The launcher as a module, not as __main__, so that it starts nothing until
# its two functions are replaced.
launcher = types.ModuleType("orca_launcher")
launcher.__file__ = LAUNCHER
importlib.machinery.SourceFileLoader("orca_launcher", LAUNCHER).exec_module(launcher)

name_process = launcher.setProcessName
launcher.setProcessName = lambda name: name_process(NAME)
launcher.otherOrcas = lambda: []
# The launcher opens nothing but the debug log.
launcher.open = lambda file, mode="r": builtins.open(file, mode, buffering=1, encoding="utf-8")

sys.argv = [LAUNCHER] + sys.argv[1:]
sys.exit(launcher.main())
