// The same scene (scene.txt) on the desktop build, under Xvfb, and on the
// page in each browser: the pictures must agree.
//
// Firefox was seen to draw the desktop's pixels exactly. Chromium's software
// WebGL (SwiftShader) rasterises a few line ends, joints and many-sided
// circles one pixel off. So exactly that kind of difference is allowed, and
// no more: every pixel that differs has a pixel of the same colour next to it
// (one of the eight around it) in the other picture, and at most 3% of the
// desktop's lit pixels differ (2.3% was the most seen of a correct page). A
// picture off by one pixel everywhere, as a y flip off by one gives, differs
// in far more: the test shows so on this scene.
//
// GLSKETCH_SCENE_PLAYER names build/tests/e2e/glsketch_scene_player, which
// plays the scene on the desktop build (scripts/web_test.sh builds it).
import { before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { readFileSync, mkdirSync } from 'node:fs';
import path from 'node:path';
import { promisify } from 'node:util';
import { fileURLToPath } from 'node:url';
import { BROWSERS, OUTPUT_FOLDER, browserForTests } from './browsers.mjs';
import { countLit, difference, fromPng, grab, openPage, playScene, save, shiftedDown } from './session.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const player = process.env.GLSKETCH_SCENE_PLAYER ??
  path.resolve(here, '../../build/tests/e2e/glsketch_scene_player');
const scenePath = path.join(here, 'scene.txt');
const scene = readFileSync(scenePath, 'utf8');
const MOST_DIFFERING = 0.03;  // of the desktop's lit pixels

function within(desktop, other) {
  const { differing, unmatched, sizes } = difference(desktop, other);
  const bound = Math.floor(MOST_DIFFERING * countLit(desktop));
  return { ok: !sizes && unmatched === 0 && differing <= bound, differing, unmatched, bound, sizes };
}

describe('the desktop build and the page', () => {
  let desktop = null;

  before(async () => {
    mkdirSync(OUTPUT_FOLDER, { recursive: true });
    const picturePath = path.join(OUTPUT_FOLDER, 'desktop-scene.png');
    try {
      await promisify(execFile)(player, ['--gtest_brief=1'], {
        env: { ...process.env, GLSKETCH_SCENE: scenePath, GLSKETCH_SCENE_PICTURE: picturePath },
      });
    } catch (error) {
      throw new Error(`the desktop build did not play the scene (${player}): ${error.message}\n${error.stdout ?? ''}`);
    }
    desktop = fromPng(readFileSync(picturePath));
  });

  test('the comparison tells a picture one pixel off from the desktop\'s', () => {
    assert.ok(countLit(desktop) > 1000, 'the desktop\'s scene is nearly empty');
    const shifted = within(desktop, shiftedDown(desktop));
    assert.equal(shifted.ok, false,
      `a picture one row lower passes: ${shifted.differing} differ, at most ${shifted.bound} may`);
  });

  for (const name of Object.keys(BROWSERS)) {
    describe(name, () => {
      const browser = browserForTests(name);

      test('draws the desktop\'s picture of the same scene', async (t) => {
        const session = await openPage(browser.browser, browser.url);
        await playScene(session, scene);
        const page = await grab(session);
        await session.page.close();
        assert.deepEqual(session.console, []);
        const result = within(desktop, page);
        const file = await save(page, path.join(OUTPUT_FOLDER, `${name}-scene.png`));
        // Said on success too: how far each browser is from the desktop.
        t.diagnostic(`${name}: ${result.differing} of the desktop's ${countLit(desktop)} lit pixels differ`);
        assert.ok(result.ok, `the page's picture (${file}) is not the desktop's ` +
          `(${path.join(OUTPUT_FOLDER, 'desktop-scene.png')}): ${result.sizes ?? `${result.differing} pixels ` +
          `differ (at most ${result.bound} may), ${result.unmatched} of them with no pixel of the same colour next to them`}`);
      });
    });
  }
});
