// The same scenes on the desktop build, under Xvfb, and on the page in each
// browser: the pictures must agree. The scenes put every kind through the
// page's vertex maths and projection: scene.txt, and those below, with
// circles of 5 and of 60 sides and windows of odd sizes, larger, and taller
// than wide, resized before and after the shapes were placed. And the
// page's sines and cosines are the desktop's at every angle glsketch draws at.
//
// Firefox and WebKit were seen to draw the desktop's pixels exactly.
// Chromium's software WebGL (SwiftShader) rasterises a few line ends, joints
// and many-sided circles one pixel off. So exactly that kind of difference is allowed, and
// no more: every pixel that differs has a pixel of the same colour next to it
// (one of the eight around it) in the other picture, and at most 3% of the
// desktop's lit pixels differ (2.3% was the most seen of a correct page). A
// picture off by one pixel everywhere, as a y flip off by one gives, differs
// in far more: the test shows so on this scene.
//
// GLSKETCH_SCENE_PLAYER names build/tests/e2e/glsketch_scene_player, which
// plays a scene on the desktop build (scripts/web_test.sh builds it).
import { before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { readFileSync, mkdirSync } from 'node:fs';
import path from 'node:path';
import { promisify } from 'node:util';
import { fileURLToPath } from 'node:url';
import { BROWSERS, OUTPUT_FOLDER, browserForTests, tabPerTest } from './browsers.mjs';
import { desktopPicture, within } from './desktop_build.mjs';
import { countLit, grab, playScene, save, shiftedDown } from './tab.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));

// The scenes, in scene.txt's steps.
const SCENES = {
  'every kind in every colour, circles made smoother and coarser':
    readFileSync(path.join(here, 'scene.txt'), 'utf8'),
  'every kind, circles of 5 sides, in a window of odd size taller than wide': `
    size 377 523
    kind Line
    click 60 80
    click 300 360
    kind Triangle
    click 180 80
    colour Green
    kind Square
    click 300 80
    colour White
    kind Pentagon
    click 60 220
    kind Circle
    click 180 220
    click 300 220
    keys iiiiiii`,
  'every kind, circles of 60 sides, in a window grown to an odd size': `
    size 811 601
    colour Blue
    kind Circle
    click 70 70
    click 700 530
    colour Red
    kind Square
    click 560 150
    kind Line
    click 250 480
    kind Pentagon
    click 403 300
    colour White
    kind Triangle
    click 130 400
    keys IIII`,
  'shapes placed, then the window made taller than wide, and one more placed': `
    colour White
    kind Triangle
    click 80 420
    kind Line
    click 250 400
    kind Circle
    click 200 300
    keys IIII
    size 301 641
    colour Green
    kind Pentagon
    click 150 120`,
};

// The sines and cosines glsketch takes, in its order: for each of the 32768
// line angles, cos a, sin a, cos(a + pi), sin(a + pi); then for each polygon
// and circle, cos and sin of each corner's angle, summed in float32 as
// render/shapes.cpp sums it. The same steps in JavaScript (run in the page,
// with the page's Math, which gives the page's sine and cosine) and in
// Python, whose math module is the desktop's C library.
const ANGLES_JS = `(() => {
  const out = [];
  const f = Math.fround;
  const PI = 3.14159265358979;
  for (let r = 0; r < 32768; r++) {
    const a = f(2.0 * r * PI / 32768.0);
    out.push(Math.cos(a), Math.sin(a), Math.cos(a + PI), Math.sin(a + PI));
  }
  for (const n of [3, 4, 5, 10, 15, 20, 25, 30, 35, 40, 45, 50, 55, 60]) {
    const step = f(6.28318530717958 / n);
    let a = step;
    for (let j = 0; j <= n; j++) {
      out.push(Math.cos(a), Math.sin(a));
      a = f(a + step);
    }
  }
  return out;
})()`;
const ANGLES_PYTHON = `
import math, struct, sys
f = lambda x: struct.unpack('f', struct.pack('f', x))[0]
PI = 3.14159265358979
out = []
for r in range(32768):
    a = f(2.0 * r * PI / 32768.0)
    out += [math.cos(a), math.sin(a), math.cos(a + PI), math.sin(a + PI)]
for n in [3, 4, 5, 10, 15, 20, 25, 30, 35, 40, 45, 50, 55, 60]:
    step = f(6.28318530717958 / n)
    a = step
    for j in range(n + 1):
        out += [math.cos(a), math.sin(a)]
        a = f(a + step)
sys.stdout.write(' '.join(repr(v) for v in out))
`;

function fileName(scene) {
  return scene.replace(/\W+/g, '-');
}

describe('the desktop build and the page', () => {
  const desktop = {};
  let desktopValues = null;  // the sines and cosines of ANGLES_PYTHON

  before(async () => {
    mkdirSync(OUTPUT_FOLDER, { recursive: true });
    const { stdout } = await promisify(execFile)('python3', ['-c', ANGLES_PYTHON], { maxBuffer: 1 << 24 });
    desktopValues = stdout.split(' ').map(Number);
    for (const [name, steps] of Object.entries(SCENES)) desktop[name] = await desktopPicture(fileName(name), steps);
  });

  test('the comparison tells a picture one pixel off from the desktop\'s', () => {
    for (const [name, picture] of Object.entries(desktop)) {
      assert.ok(countLit(picture) > 500, `the desktop's picture of "${name}" is nearly empty`);
      const shifted = within(picture, shiftedDown(picture));
      assert.equal(shifted.ok, false,
        `"${name}": a picture one row lower passes: ${shifted.differing} differ, at most ${shifted.bound} may`);
    }
  });

  for (const browserName of Object.keys(BROWSERS)) {
    describe(browserName, () => {
      const tabs = tabPerTest(browserForTests(browserName));

      // The page takes sine and cosine from the browser's Math. They may differ
      // from the desktop's C library in the last bit of a double; what must not
      // differ is a vertex: the float32 of 50 times the value plus any centre.
      test('the page\'s sine and cosine give the desktop\'s vertices at every angle glsketch draws at', async () => {
        const tab = await tabs.open();
        const pageValues = await tab.page.evaluate(ANGLES_JS);
        await tabs.close();
        assert.equal(pageValues.length, desktopValues.length);
        const differing = [];
        pageValues.forEach((value, i) => {
          if (value === desktopValues[i]) return;
          for (let centre = 0; centre < 4096; centre++) {
            if (Math.fround(value * 50 + centre) !== Math.fround(desktopValues[i] * 50 + centre)) {
              differing.push(`value ${i}: ${value} against ${desktopValues[i]}, at centre ${centre}`);
              return;
            }
          }
        });
        assert.deepEqual(differing, []);
      });

      for (const name of Object.keys(SCENES)) {
        test(`draws the desktop's picture: ${name}`, async (t) => {
          const tab = await tabs.open();
          await playScene(tab, SCENES[name]);
          const page = await grab(tab);
          await tabs.close();
          const expected = desktop[name];
          const result = within(expected, page);
          const file = await save(page, path.join(OUTPUT_FOLDER, `${browserName}-${fileName(name)}.png`));
          // Said on success too: how far each browser is from the desktop.
          t.diagnostic(`${browserName}: ${result.differing} of the desktop's ${countLit(expected)} lit pixels differ`);
          assert.ok(result.ok, `the page's picture (${file}) is not the desktop's ` +
            `(${path.join(OUTPUT_FOLDER, `desktop-${fileName(name)}.png`)}): ${result.sizes ?? `${result.differing} pixels ` +
            `differ (at most ${result.bound} may), ${result.unmatched} of them with no pixel of the same colour next to them`}`);
        });
      }
    });
  }
});
