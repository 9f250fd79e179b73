// glsketch's page through a phone's day: the WebGL context taken away and
// given back (WEBGL_lose_context), twice, during a resize, with shapes placed
// meanwhile, or never, when the page must say so; and the page hidden (as
// another app or tab comes to the front), for long or briefly, blurred,
// frozen or restored from the back/forward cache in the middle of what a
// person was doing: a finger down, a key held, the menu open. Each test
// checks what reached the program's mouse callback, the menu, and the picture
// against the same input without the interruption.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { BROWSERS, OUTPUT_FOLDER, PAGE_FOLDER, browserForTests, tabPerTest } from './browsers.mjs';
import {
  DESKTOP_VIEWPORT, MAIN_ENTRIES, callRows as calls, canvasBox, choose, clickAt, clickCalls, freeze, grab, hidePage, longPress,
  loseContext, lostText, nextFrames, openMenu, openMenus, pastALongPress, phone, resize, restoreContext, samePixels,
  save, tap, touchDown, type, watchBackForwardCache,
} from './tab.mjs';

for (const name of Object.keys(BROWSERS)) {
  describe(`${name} through a phone's day`, () => {
    const browser = browserForTests(name, { hidesPage: true });
    const tabs = tabPerTest(browser);

    // Plays the steps in a fresh tab, the context lost and given back where
    // the steps say; resolves to the picture at the end and what reached the
    // program.
    async function play(steps) {
      const tab = await tabs.open(DESKTOP_VIEWPORT);
      for (const step of steps) await step(tab);
      const result = { picture: await grab(tab), calls: await calls(tab) };
      await tabs.close();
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

    const click = (x, y) => (tab) => clickAt(tab, x, y);
    const kind = (label) => (tab) => choose(tab, label);
    const keys = (text) => (tab) => type(tab, text);

    test('a lost context comes back with the picture, shapes placed during the loss included, twice in a row', async () => {
      await expectSame([click(100, 100), kind('Circle'), click(300, 200), loseContext, click(500, 400),
        keys('i'), kind('Triangle'), click(200, 350), restoreContext, click(450, 120),
        loseContext, restoreContext, loseContext, restoreContext], 'lost and restored');
    });

    test('a context lost during a resize comes back at the new size', async () => {
      await expectSame([kind('Square'), click(120, 380), loseContext, (tab) => resize(tab, 520, 300),
        click(400, 100), restoreContext], 'lost during a resize');
    });

    test('a context never given back: the page says so over the picture, and input still reaches the program', async () => {
      const tab = await tabs.open(DESKTOP_VIEWPORT);
      assert.equal(await lostText(tab), '', 'the page speaks of a loss before any');
      await loseContext(tab);
      const words = await lostText(tab);
      assert.match(words, /taken the picture away/, 'the page does not say that the picture is gone');
      const [box, said] = [await canvasBox(tab), await tab.page.$eval('#lost', (element) => {
        const { left, top, right, bottom } = element.getBoundingClientRect();
        return { left, top, right, bottom };
      })];
      assert.ok(said.left >= box.x && said.top >= box.y && said.right <= box.x + box.width &&
        said.bottom <= box.y + box.height, `the words are not on the picture: ${JSON.stringify(said)}`);
      await clickAt(tab, 200, 300);
      await nextFrames(tab);
      assert.deepEqual(await calls(tab), clickCalls([200, 300]), 'a click during the loss did not reach the program');
      assert.equal(await lostText(tab), words, 'the words went away without the picture coming back');
    });

    // What was half done when the page went away, one case a row: start()
    // begins it and resolves to what ends it once the page is back; the
    // left clicks the program must have got by the end.
    const HALF_DONE = [
      { what: 'a finger down, its long press to come', viewport: phone(390, 844),
        start: async (tab) => {
          const finger = await touchDown(tab, 100, 120);
          return () => finger.end();
        },
        clicks: [] },
      { what: 'the menu open', viewport: DESKTOP_VIEWPORT,
        start: async (tab) => {
          await openMenu(tab, 300, 60);
          return async () => {};
        },
        clicks: [] },
      { what: 'Enter held on the window', viewport: DESKTOP_VIEWPORT,
        start: async (tab) => {
          await tab.page.focus('#canvas');
          await tab.page.keyboard.down('Enter');
          return async () => {
            await tab.page.keyboard.down('Enter');  // the key repeats
            await tab.page.keyboard.up('Enter');
          };
        },
        clicks: [[320, 240]] },
    ];

    // Each way the page goes away: hidden (hidePage), for long or briefly
    // (shown again before a long press's time, which then passes with the
    // page shown); where the browser can be told to, hidden and then frozen,
    // its timers stopped until the thaw, as a browser freezes a page it has
    // hidden (CDP's freezing hides a page first too); where a second window
    // takes the focus and leaves the page shown, blurred alone. Resolves to
    // the function that brings it back.
    const AWAY = {
      hidden: hidePage,
      'hidden briefly': async (tab) => {
        await (await hidePage(tab))();
        return async () => {};
      },
      ...(browser.can.freeze && {
        frozen: async (tab) => {
          await tab.page.evaluate(() => {
            window.froze = false;
            document.addEventListener('freeze', () => { window.froze = true; });
          });
          const show = await hidePage(tab);
          const thaw = await freeze(tab);
          return async () => {
            await thaw();
            await show();
            assert.equal(await tab.page.evaluate(() => window.froze), true, 'the page was never frozen');
          };
        },
      }),
      ...(browser.can.blurWithoutHiding && {
        blurred: async (tab) => {
          const other = await tab.page.browser().newPage({ type: 'window' });
          await tab.page.waitForFunction(() => !document.hasFocus(), { timeout: 20000 });
          return async () => {
            await other.close();
            await tab.page.bringToFront();
            await nextFrames(tab);
          };
        },
      }),
    };

    // A finger half down only where the browser sends touch.
    const halfDone = browser.can.touch ? HALF_DONE : HALF_DONE.filter(({ viewport }) => viewport === DESKTOP_VIEWPORT);
    for (const [away, goAway] of Object.entries(AWAY)) {
      test(`a page ${away} ends what was half done: no shape, no menu, no key acting; then all works`, async () => {
        for (const { what, viewport, start, clicks } of halfDone) {
          const tab = await tabs.open(viewport);
          const finish = await start(tab);
          const comeBack = await goAway(tab);
          await pastALongPress();
          await comeBack();
          await finish();
          await nextFrames(tab);
          assert.deepEqual(await openMenus(tab), [], `${what}: a menu is open when the page is back`);
          assert.deepEqual(await calls(tab), clickCalls(...clicks), `${what}: what reached the program`);
          // Everything works again.
          if (viewport === DESKTOP_VIEWPORT) {
            await clickAt(tab, 500, 400);
            await openMenu(tab, 300, 60);
            assert.deepEqual(await openMenus(tab), [MAIN_ENTRIES], `${what}: the menu does not open afterwards`);
            await clickAt(tab, 20, 460);
          } else {
            await tap(tab, 300, 400);
            await longPress(tab, 200, 100);
            assert.deepEqual(await openMenus(tab), [MAIN_ENTRIES], `${what}: no long press afterwards`);
            await tap(tab, 20, 460);
          }
          assert.deepEqual(await calls(tab), clickCalls(...clicks, viewport === DESKTOP_VIEWPORT ? [500, 400] : [300, 400]),
            `${what}: a click or tap after the page came back`);
          await tabs.close();
        }
      });
    }

    if (browser.can.backForwardCache) {
      test('a page restored from the back/forward cache shows its picture, its menu closed, and takes input', async () => {
        const server = await browser.serve(PAGE_FOLDER, { stored: true });
        try {
          const tab = await tabs.open(DESKTOP_VIEWPORT, server.url);
          await choose(tab, 'Circle');
          await clickAt(tab, 200, 150);
          const before = await grab(tab);
          await openMenu(tab, 300, 60);
          const notCached = await watchBackForwardCache(tab);
          await tab.page.evaluate(() => {
            window.addEventListener('pageshow', (event) => { window.restoredFromCache = event.persisted; });
          });
          await tab.page.goto('about:blank');
          await tab.page.goBack();
          await tab.page.waitForFunction(() => window.restoredFromCache !== undefined, { timeout: 20000 });
          assert.equal(await tab.page.evaluate(() => window.restoredFromCache), true,
            `the page was loaded again, not restored: ${JSON.stringify(notCached.reasons)}`);
          await notCached.stop();
          await nextFrames(tab);
          assert.deepEqual(await openMenus(tab), [], 'the menu was open after the page came back');
          assert.ok(samePixels(await grab(tab), before), 'the picture changed');
          await clickAt(tab, 450, 300);
          assert.deepEqual(await calls(tab), clickCalls([200, 150], [450, 300]));
          assert.ok(!samePixels(await grab(tab), before), 'a click after the page came back drew nothing');
          await tabs.close();
        } finally {
          await server.close();
        }
      });
    }
  });
}
