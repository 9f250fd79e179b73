// The Debian package that brings a program or file the browser tests need,
// read from scripts/packages.txt, where each package is named once, so that
// a test that misses one says what to install.
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const LIST = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../scripts/packages.txt');

// A line: groups, the package, then what it brings.
const brings = new Map();
for (const line of readFileSync(LIST, 'utf8').split('\n')) {
  if (/^\s*(#|$)/.test(line)) continue;
  const [, pkg, ...things] = line.trim().split(/\s+/);
  for (const thing of things) brings.set(thing, pkg);
}

// What to tell a person who misses thing, as the list names it: "install
// the Debian package P". Throws for a thing the list does not name, so that
// a message cannot name a package that was never installed.
export function installHint(thing) {
  const pkg = brings.get(thing);
  if (pkg === undefined) throw new Error(`scripts/packages.txt names no package that brings ${thing}`);
  return `install the Debian package ${pkg}`;
}
