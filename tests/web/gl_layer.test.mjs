// The page's GL, web/gl11.js: a GL call it lacks fails the link, and bad
// input is what GL makes of it: the call is ignored and the first error kept
// until read (what glGetError returns), nothing is drawn from it, nothing is
// thrown, and the program's next frame is the same as before. A WebGL
// context lost and given back keeps the state that a program set
// (tests/web/gl_state_fixture.cpp).
//
// The calls are made in the page, straight to the layer's functions; the
// error is read from the layer's record, GL11.error, as its glGetError would.
//
// GLSKETCH_WEB_BUILD names the web build tree (default build-web/), where the
// link is tried.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import path from 'node:path';
import { promisify } from 'node:util';
import { fileURLToPath } from 'node:url';
import { BROWSERS, OUTPUT_FOLDER, browserForTests, tabPerTest } from './browsers.mjs';
import {
  DESKTOP_VIEWPORT, choose, clickAt, grab, loseContext, nextFrames, restoreContext, samePixels, save, type,
} from './tab.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const build = path.resolve(process.env.GLSKETCH_WEB_BUILD ?? path.join(root, 'build-web'));

const GL = {
  NO_ERROR: 0, INVALID_ENUM: 0x500, INVALID_VALUE: 0x501, INVALID_OPERATION: 0x502,
  LINES: 0x1, LINE_STRIP: 0x3, TRIANGLES: 0x4, COLOR_BUFFER_BIT: 0x4000, PROJECTION: 0x1701,
};

test('a GL call that the page\'s GL lacks fails the link, and only that call', async () => {
  let output;
  try {
    await buildTarget('glsketch_web_unknown_gl_call');
    assert.fail('tests/web/unknown_gl_call.cpp, which calls glRotatef, linked');
  } catch (error) {
    if (error instanceof assert.AssertionError) throw error;
    output = `${error.stdout}${error.stderr}`;
  }
  const undefinedSymbols = new Set([...output.matchAll(/undefined symbol: (\w+)/g)].map((match) => match[1]));
  assert.deepEqual([...undefinedSymbols], ['glRotatef'], `the link's output:\n${output}`);
});

// Bad input, one case a row: the calls made, the error GL records for them,
// and the calls that end the case (a primitive left open is ended). None of
// it says anything on the console.
const CASES = [
  { what: 'a vertex outside glBegin/glEnd', calls: [['glVertex2f', 100, 100], ['glVertex2f', 300, 200]],
    error: GL.INVALID_OPERATION },
  { what: 'glEnd without glBegin', calls: [['glEnd']], error: GL.INVALID_OPERATION },
  { what: 'glBegin without glEnd, then glFlush: the open primitive is not drawn',
    calls: [['glBegin', GL.LINES], ['glVertex2f', 20, 20], ['glVertex2f', 600, 400], ['glFlush']],
    error: GL.INVALID_OPERATION, end: [['glEnd']] },
  { what: 'glBegin inside glBegin/glEnd, and every other call GL forbids there',
    calls: [['glBegin', GL.LINE_STRIP], ['glVertex2f', 10, 10], ['glBegin', GL.LINES],
      ['glClearColor', 1, 1, 1, 1], ['glClear', GL.COLOR_BUFFER_BIT], ['glViewport', 0, 0, 10, 10],
      ['glMatrixMode', GL.PROJECTION], ['glLoadIdentity'], ['glOrtho', 0, 1, 0, 1, -1, 1],
      ['glLineWidth', 3], ['glFlush']],
    error: GL.INVALID_OPERATION, end: [['glEnd']] },
  { what: 'a primitive mode the page does not draw',
    calls: [['glBegin', GL.TRIANGLES], ['glVertex2f', 10, 10], ['glVertex2f', 300, 10], ['glVertex2f', 10, 300],
      ['glEnd'], ['glFlush']],
    error: GL.INVALID_ENUM },
  { what: 'a line width of 0', calls: [['glLineWidth', 0]], error: GL.INVALID_VALUE },
  { what: 'glOrtho with left and right the same', calls: [['glOrtho', 5, 5, 0, 1, -1, 1]], error: GL.INVALID_VALUE },
  { what: 'a matrix mode GL does not have', calls: [['glMatrixMode', 0x1234], ['glLoadIdentity']],
    error: GL.INVALID_ENUM },
  { what: 'glClear of a buffer GL does not have', calls: [['glClear', 0x1]], error: GL.INVALID_VALUE },
  { what: 'a viewport of negative width', calls: [['glViewport', 0, 0, -1, 10]], error: GL.INVALID_VALUE },
  { what: 'two errors: the first is kept until read', calls: [['glEnd'], ['glLineWidth', -1]],
    error: GL.INVALID_OPERATION },
];

// Makes the calls in the page; resolves to the error recorded, which reading clears.
async function makeCalls(tab, calls) {
  return tab.page.evaluate((list) => {
    for (const [name, ...args] of list) window[`_${name}`](...args);
    const error = GL11.error;
    GL11.error = 0;
    return error;
  }, calls);
}

async function buildTarget(target) {
  await promisify(execFile)('cmake', ['--build', build, '--target', target], { maxBuffer: 1 << 24 });
}

async function redisplay(tab) {
  await tab.page.evaluate(() => _glutPostRedisplay());
  await nextFrames(tab);
}

for (const name of Object.keys(BROWSERS)) {
  describe(name, () => {
    const browser = browserForTests(name);
    const tabs = tabPerTest(browser);

    test('a lost context comes back with the state the program set: clear colour, viewport, line width', async () => {
      await buildTarget('glsketch_web_gl_state_fixture');
      const server = await browser.serve(path.join(build, 'gl_state_fixture'));
      try {
        const tab = await tabs.open(DESKTOP_VIEWPORT, server.url);
        // What WebGL holds of the state; the picture shows the rest (the matrices).
        const state = () => tab.page.evaluate(() => {
          const gl = document.getElementById('canvas').getContext('webgl');
          return { clearColour: [...gl.getParameter(gl.COLOR_CLEAR_VALUE)],
            viewport: [...gl.getParameter(gl.VIEWPORT)], lineWidth: gl.getParameter(gl.LINE_WIDTH) };
        });
        const before = { picture: await grab(tab), state: await state() };
        assert.deepEqual(before.state, { clearColour: [0.25, 0.5, 0.75, 1], viewport: [40, 30, 400, 300], lineWidth: 3 },
          'the fixture did not set its state: the test would prove nothing');
        for (let round = 1; round <= 2; round++) {
          await loseContext(tab);
          await restoreContext(tab);
          assert.deepEqual(await state(), before.state, `after loss ${round}: the state`);
          const after = await grab(tab);
          assert.ok(samePixels(after, before.picture), `after loss ${round}: the picture differs ` +
            `(${await save(after, path.join(OUTPUT_FOLDER, `${name}-gl-state-after-loss.png`))})`);
        }
        await tabs.close();
      } finally {
        await server.close();
      }
    });

    test('bad input is ignored and recorded as GL does, and draws nothing', async () => {
      const tab = await tabs.open();
      await clickAt(tab, 120, 120);
      await choose(tab, 'Circle');
      await clickAt(tab, 400, 300);
      await type(tab, 'IIII');  // 60 sides
      const before = await grab(tab);
      for (const { what, calls, error, end = [] } of CASES) {
        assert.equal(await makeCalls(tab, calls), error, `${what}: the error recorded`);
        await nextFrames(tab);
        const after = await grab(tab);
        assert.ok(samePixels(after, before), `${what}: the picture changed ` +
          `(${await save(after, path.join(OUTPUT_FOLDER, `${name}-gl-${what.replace(/\W+/g, '-')}.png`))})`);
        assert.equal(await makeCalls(tab, end), GL.NO_ERROR, `${what}: ending the case recorded an error`);
        await redisplay(tab);
        const next = await grab(tab);
        assert.ok(samePixels(next, before), `${what}: the program's next frame differs ` +
          `(${await save(next, path.join(OUTPUT_FOLDER, `${name}-gl-next-${what.replace(/\W+/g, '-')}.png`))})`);
        assert.deepEqual(tab.console, [], `${what}: the console`);
      }
    });
  });
}
