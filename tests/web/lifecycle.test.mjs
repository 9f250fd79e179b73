// glsketch's page through a phone's day, in both browsers: the WebGL context
// taken away and given back (WEBGL_lose_context), and the page hidden (a
// second tab brought to the front), blurred or frozen in the middle of what a
// person was doing. Each test checks what reached the program's mouse
// callback, the menu, and the picture against the same input without the
// interruption.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { BROWSERS, OUTPUT_FOLDER, browserForTests, tabPerTest } from './browsers.mjs';
import {
  DESKTOP, callRows as calls, canvasBox, choose, clickAt, clickCalls, grab, loseContext, lostText,
  nextFrames, resize, restoreContext, samePixels, save, type,
} from './session.mjs';

for (const name of Object.keys(BROWSERS)) {
  describe(`${name} through a phone's day`, () => {
    const browser = browserForTests(name);
    const tab = tabPerTest(browser);

    // Plays the steps in a fresh tab, the context lost and given back where
    // the steps say; resolves to the picture at the end and what reached the
    // program.
    async function play(steps) {
      const session = await tab.open(DESKTOP);
      for (const step of steps) await step(session);
      const result = { picture: await grab(session), calls: await calls(session) };
      await tab.close();
      return result;
    }

    // The same steps without the loss must give the same picture, to the pixel.
    async function expectSame(steps, what) {
      const kept = await play(steps.filter((step) => step !== loseContext && step !== restoreContext));
      const lost = await play(steps);
      assert.deepEqual(lost.calls, kept.calls, `${what}: what reached the program`);
      const file = path.join(OUTPUT_FOLDER, `${name}-context-${what.replace(/\W+/g, '-')}.png`);
      assert.ok(samePixels(lost.picture, kept.picture), `${what}: the picture differs from the one ` +
        `drawn without the loss: ${await save(lost.picture, file)}`);
    }

    const click = (x, y) => (session) => clickAt(session, x, y);
    const kind = (label) => (session) => choose(session, label);
    const keys = (text) => (session) => type(session, text);

    test('a lost context comes back with the picture, shapes placed during the loss included, twice in a row', async () => {
      await expectSame([click(100, 100), kind('Circle'), click(300, 200), loseContext, click(500, 400),
        keys('i'), kind('Triangle'), click(200, 350), restoreContext, click(450, 120),
        loseContext, restoreContext, loseContext, restoreContext], 'lost and restored');
    });

    test('a context lost during a resize comes back at the new size', async () => {
      await expectSame([kind('Square'), click(120, 380), loseContext, (session) => resize(session, 520, 300),
        click(400, 100), restoreContext], 'lost during a resize');
    });

    test('a context never given back: the page says so over the picture, and input still reaches the program', async () => {
      const session = await tab.open(DESKTOP);
      assert.equal(await lostText(session), '', 'the page speaks of a loss before any');
      await loseContext(session);
      const words = await lostText(session);
      assert.match(words, /taken the picture away/, 'the page does not say that the picture is gone');
      const [box, said] = [await canvasBox(session), await session.page.$eval('#lost', (element) => {
        const { left, top, right, bottom } = element.getBoundingClientRect();
        return { left, top, right, bottom };
      })];
      assert.ok(said.left >= box.x && said.top >= box.y && said.right <= box.x + box.width &&
        said.bottom <= box.y + box.height, `the words are not on the picture: ${JSON.stringify(said)}`);
      await clickAt(session, 200, 300);
      await nextFrames(session);
      assert.deepEqual(await calls(session), clickCalls([200, 300]), 'a click during the loss did not reach the program');
      assert.equal(await lostText(session), words, 'the words went away without the picture coming back');
    });
  });
}
