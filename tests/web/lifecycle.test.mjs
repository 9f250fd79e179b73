// glsketch's page through a phone's day, in both browsers: the WebGL context
// taken away and given back (WEBGL_lose_context), and the page hidden (a
// second tab brought to the front), blurred or frozen in the middle of what a
// person was doing. Each test checks what reached the program's mouse
// callback, the menu, and the picture against the same input without the
// interruption.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { BROWSERS, OUTPUT_FOLDER, PAGE_FOLDER, browserForTests, serveFolder, tabPerTest } from './browsers.mjs';
import {
  DESKTOP, MAIN_ENTRIES, callRows as calls, canvasBox, choose, clickAt, clickCalls, grab, hidePage, longPress,
  loseContext, lostText, nextFrames, openMenu, openMenus, pastALongPress, phone, resize, restoreContext, samePixels,
  save, tap, touchDown, type,
} from './session.mjs';

for (const name of Object.keys(BROWSERS)) {
  describe(`${name} through a phone's day`, () => {
    // WebKit's page is hidden by minimising its window, under a window manager.
    const browser = browserForTests(name, { windowManager: name === 'webkit' });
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

    // What was half done when the page went away, one case a row: start()
    // begins it and resolves to what ends it once the page is back; the
    // left clicks the program must have got by the end.
    const HALF_DONE = [
      { what: 'a finger down, its long press to come', viewport: phone(390, 844),
        start: async (session) => {
          const finger = await touchDown(session, 100, 120);
          return () => finger.end();
        },
        clicks: [] },
      { what: 'the menu open', viewport: DESKTOP,
        start: async (session) => {
          await openMenu(session, 300, 60);
          return async () => {};
        },
        clicks: [] },
      { what: 'Enter held on the window', viewport: DESKTOP,
        start: async (session) => {
          await session.page.focus('#canvas');
          await session.page.keyboard.down('Enter');
          return async () => {
            await session.page.keyboard.down('Enter');  // the key repeats
            await session.page.keyboard.up('Enter');
          };
        },
        clicks: [[320, 240]] },
    ];

    // Each way the page goes away: hidden (another tab in front; in WebKit,
    // whose driver opens its tabs behind the page, its window minimised, as a
    // person sends the browser away), for long
    // or briefly (shown again before a long press's time, which then passes
    // with the page shown); in
    // Chromium, which can be told to, hidden and then frozen, its timers
    // stopped until the thaw, as a browser freezes a page it has hidden
    // (CDP's freezing hides a page first too); in Firefox, where a second
    // window takes the focus and leaves the page shown, blurred alone.
    // Resolves to the function that brings it back.
    const AWAY = {
      hidden: hidePage,
      'hidden briefly': async (session) => {
        await (await hidePage(session))();
        return async () => {};
      },
      ...(name === 'chromium' && {
        frozen: async (session) => {
          await session.page.evaluate(() => {
            window.froze = false;
            document.addEventListener('freeze', () => { window.froze = true; });
          });
          const show = await hidePage(session);
          const cdp = await session.page.createCDPSession();
          await cdp.send('Page.setWebLifecycleState', { state: 'frozen' });
          return async () => {
            await cdp.send('Page.setWebLifecycleState', { state: 'active' });
            await cdp.detach();
            await show();
            assert.equal(await session.page.evaluate(() => window.froze), true, 'the page was never frozen');
          };
        },
      }),
      ...(name === 'firefox' && {
        blurred: async (session) => {
          const other = await session.page.browser().newPage({ type: 'window' });
          await session.page.waitForFunction(() => !document.hasFocus(), { timeout: 20000 });
          return async () => {
            await other.close();
            await session.page.bringToFront();
            await nextFrames(session);
          };
        },
      }),
    };

    // WebKit's driver sends no touch (its touch pointer arrives as a mouse):
    // there, no finger is half down.
    const halfDone = name === 'webkit' ? HALF_DONE.filter(({ viewport }) => viewport === DESKTOP) : HALF_DONE;
    for (const [away, goAway] of Object.entries(AWAY)) {
      test(`a page ${away} ends what was half done: no shape, no menu, no key acting; then all works`, async () => {
        for (const { what, viewport, start, clicks } of halfDone) {
          const session = await tab.open(viewport);
          const finish = await start(session);
          const comeBack = await goAway(session);
          await pastALongPress();
          await comeBack();
          await finish();
          await nextFrames(session);
          assert.deepEqual(await openMenus(session), [], `${what}: a menu is open when the page is back`);
          assert.deepEqual(await calls(session), clickCalls(...clicks), `${what}: what reached the program`);
          // Everything works again.
          if (viewport === DESKTOP) {
            await clickAt(session, 500, 400);
            await openMenu(session, 300, 60);
            assert.deepEqual(await openMenus(session), [MAIN_ENTRIES], `${what}: the menu does not open afterwards`);
            await clickAt(session, 20, 460);
          } else {
            await tap(session, 300, 400);
            await longPress(session, 200, 100);
            assert.deepEqual(await openMenus(session), [MAIN_ENTRIES], `${what}: no long press afterwards`);
            await tap(session, 20, 460);
          }
          assert.deepEqual(await calls(session), clickCalls(...clicks, viewport === DESKTOP ? [500, 400] : [300, 400]),
            `${what}: a click or tap after the page came back`);
          await tab.close();
        }
      });
    }

    if (name === 'chromium') {
      test('a page restored from the back/forward cache shows its picture, its menu closed, and takes input', async () => {
        const server = await serveFolder(PAGE_FOLDER, { stored: true });
        try {
          const session = await tab.open(DESKTOP, server.url);
          await choose(session, 'Circle');
          await clickAt(session, 200, 150);
          const before = await grab(session);
          await openMenu(session, 300, 60);
          const cdp = await session.page.createCDPSession();
          await cdp.send('Page.enable');
          const notCached = [];
          cdp.on('Page.backForwardCacheNotUsed', (event) => notCached.push(event.notRestoredExplanations));
          await session.page.evaluate(() => {
            window.addEventListener('pageshow', (event) => { window.restoredFromCache = event.persisted; });
          });
          await session.page.goto('about:blank');
          await session.page.goBack();
          await session.page.waitForFunction(() => window.restoredFromCache !== undefined, { timeout: 20000 });
          assert.equal(await session.page.evaluate(() => window.restoredFromCache), true,
            `the page was loaded again, not restored: ${JSON.stringify(notCached)}`);
          await cdp.detach();
          await nextFrames(session);
          assert.deepEqual(await openMenus(session), [], 'the menu was open after the page came back');
          assert.ok(samePixels(await grab(session), before), 'the picture changed');
          await clickAt(session, 450, 300);
          assert.deepEqual(await calls(session), clickCalls([200, 150], [450, 300]));
          assert.ok(!samePixels(await grab(session), before), 'a click after the page came back drew nothing');
          await tab.close();
        } finally {
          await server.close();
        }
      });
    }
  });
}
