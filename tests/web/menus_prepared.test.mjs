// The menus prepared out of sight: once the first frame is on the screen, the
// page lays out and styles each of the program's menus, put on the page and
// taken off again in one task, so that a person's first menu costs what the
// tenth does. Nothing of it may show: no menu seen, announced, focused or
// clicked. Each case here plays inputs while the preparation is held back (a
// script first in the page keeps the page's after-first-frame work waiting
// until the test lets it go), lets it go in the middle, and finishes; the same
// inputs then play in a page that prepared its menus at its own time, before
// them. What reached the program, the menus open, the focus and where it went,
// the accessibility tree and the picture must be the same. A lost WebGL
// context and a hidden page during the preparation lose nothing.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { BROWSERS, OUTPUT_FOLDER, PAGE_FOLDER, browserForTests, missing, tabPerTest } from './browsers.mjs';
import {
  BOUND, COLOUR_ENTRIES, DESKTOP_VIEWPORT, MAIN_ENTRIES, accessibilityTree, callRows, clickAt, focused, grab, hidePage,
  longPress, loseContext, nextFrames, noteFrames, openMenu, openMenus, phone, press, restoreContext, samePixels, save,
  tap, tapEntry, type,
} from './tab.mjs';

// First in the page, after noteFrames. With "?held" in its address, the
// zero-delay timers that the page's animation frames set (its work left for
// after a frame: the menus' preparation, the lines', the worker's
// registration) wait until window.preparation.release(). In every page it
// notes each menu element added: taken off again within the same task
// (prepared, with its entries' labels), or left on the page (shown); and
// each element that got the focus, and whether it got it while the held
// work ran.
function watchPreparation() {
  const held = [];
  let holding = location.search.includes('held');
  const timeout = window.setTimeout.bind(window);
  window.setTimeout = (callback, delay, ...values) => {
    if (!holding || !window.inFrame() || delay) return timeout(callback, delay, ...values);
    held.push(() => callback(...values));
    return 1e6 + held.length;  // an identifier no timer of the browser's has yet
  };
  const seen = { prepared: [], shown: 0, focus: [], focusWhileReleased: [] };
  let releasing = false;
  window.preparation = {
    seen,
    release: () => {
      holding = false;
      releasing = true;
      try {
        for (const run of held.splice(0)) run();
      } finally {
        releasing = false;
      }
    },
  };
  const entries = (menu) => [...menu.querySelectorAll('.glut-menu-entry')].map((entry) => entry.textContent);
  new MutationObserver((records) => {
    for (const node of records.flatMap((record) => [...record.addedNodes])) {
      if (!node.classList?.contains('glut-menu')) continue;
      if (node.isConnected) seen.shown += 1;
      else seen.prepared.push(entries(node));
    }
  }).observe(document, { childList: true, subtree: true });
  document.addEventListener('focusin', (event) => {
    const element = event.target;
    const what = element.getAttribute('role') === 'menuitem' ? element.textContent : element.id || element.className;
    seen.focus.push(what);
    if (releasing) seen.focusWhileReleased.push(what);
  }, true);
}

// A node of the accessibility tree as a screen reader meets it: its role,
// name, value, state and children, not the driver's handles nor the page's
// address (which says whether it was held).
function asRead(node) {
  const { backendNodeId, loaderId, elementHandle, url, children = [], ...read } = node;
  return { ...read, children: children.map(asRead) };
}

// The keyboard pointer: where it is and whether it shows.
function pointerShown() {
  const mark = document.querySelector('.glut-keyboard-pointer');
  return { at: mark.style.transform, visibility: getComputedStyle(mark).visibility };
}

// The picture once the page has drawn all it will: two grabs a frame apart
// the same (a browser can hand over a frame after the one its page finished).
// The keyboard pointer is left out, as pointerShown tells it exactly: WebKit
// can composite its ring, a layer of its own, a shade apart in two tabs.
async function settledPicture(tab) {
  const showPointer = (visibility) => tab.page.evaluate((shown) => {
    document.querySelector('.glut-keyboard-pointer').style.visibility = shown;
  }, visibility);
  await showPointer('hidden');
  try {
    let last = await grab(tab);
    for (let tries = 0; tries < 10; tries++) {
      await nextFrames(tab);
      const next = await grab(tab);
      if (samePixels(last, next)) return next;
      last = next;
    }
    return last;
  } finally {
    await showPointer('');
  }
}

const PHONE = phone(412, 915);
// Every menu of the program, prepared once: the Color submenu is made first.
const PREPARED = [COLOUR_ENTRIES, MAIN_ENTRIES];

for (const name of Object.keys(BROWSERS)) {
  describe(`${name}: the menus prepared out of sight`, () => {
    const browser = browserForTests(name, { hidesPage: true });
    const tabs = tabPerTest(browser);
    const { can } = browser;
    // The page, with watchPreparation first.
    let server = null;
    before(async () => {
      server = await browser.serve(PAGE_FOLDER, { first: [noteFrames, watchPreparation] });
    });
    after(() => server?.close());

    // Each case: what lands before the preparation (before), what comes after
    // it (after), each steps of (tab, state); the viewport; an ability needed.
    const click = (x, y) => (tab) => clickAt(tab, x, y);
    const CASES = [
      { what: 'a left click', viewport: DESKTOP_VIEWPORT,
        before: [click(200, 150)], after: [click(400, 300)] },
      { what: 'the right button\'s menu, open as the menus are prepared, then an entry clicked', viewport: DESKTOP_VIEWPORT,
        before: [click(100, 100), (tab) => openMenu(tab, 300, 60)],
        after: [async (tab) => {
          const entry = await tab.page.evaluate(() => {
            const found = [...document.querySelectorAll('.glut-menu-entry')].find((e) => e.textContent === 'Square');
            const box = found.getBoundingClientRect();
            return { x: box.left + box.width / 2, y: box.top + box.height / 2 };
          });
          await tab.page.mouse.click(entry.x, entry.y);
          await nextFrames(tab);
        }, click(250, 250)] },
      { what: 'the keyboard\'s menu, its first entry focused, then Escape', viewport: DESKTOP_VIEWPORT,
        before: [(tab) => tab.page.focus('#canvas'), (tab) => press(tab, 'F10', ['Shift'])],
        after: [(tab) => press(tab, 'ArrowDown'), (tab) => press(tab, 'Escape'), (tab) => press(tab, 'Enter')] },
      { what: 'keys for the program', viewport: DESKTOP_VIEWPORT,
        before: [(tab) => type(tab, 'Ii')], after: [(tab) => type(tab, 'I'), click(320, 240)] },
      { what: 'a tap', viewport: PHONE, needs: 'touch',
        before: [(tab) => tap(tab, 150, 200)], after: [(tab) => tap(tab, 250, 300)] },
      { what: 'a long press, its menu open as the menus are prepared, then an entry tapped', viewport: PHONE, needs: 'touch',
        before: [(tab) => longPress(tab, 100, 120)],
        after: [(tab) => tapEntry(tab, 0, 'Triangle'), (tab) => tap(tab, 200, 260)] },
      { what: 'the WebGL context lost during the preparation', viewport: DESKTOP_VIEWPORT,
        before: [click(150, 150), loseContext], after: [click(300, 200), restoreContext, (tab) => openMenu(tab, 400, 60)] },
      { what: 'the page hidden during the preparation', viewport: DESKTOP_VIEWPORT,
        before: [click(150, 150), async (tab, state) => { state.show = await hidePage(tab); }],
        after: [(tab, state) => state.show(), click(300, 200), (tab) => openMenu(tab, 400, 60)] },
    ];

    // Plays a case in a fresh tab: with held, the preparation waits until
    // between before and after. Resolves to what the page showed and did.
    async function play({ viewport, before, after }, held) {
      const tab = await tabs.open(viewport, `${server.url}${held ? '?held' : ''}`);
      const state = {};
      const seen = () => tab.page.evaluate(() => window.preparation.seen);
      if (!held) {
        await tab.page.waitForFunction(() => window.preparation.seen.prepared.length > 0, { timeout: BOUND })
          .catch(() => { throw new Error(`the page prepared no menu within ${BOUND / 1000} s of its start`); });
      }
      for (const step of before) await step(tab, state);
      // What shows before and after the held work runs (not waiting for a
      // frame: a hidden page draws none).
      const shows = async () => ({ seen: await seen(), menus: await openMenus(tab), focused: await focused(tab) });
      const beforeRelease = await shows();
      if (held) await tab.page.evaluate(() => window.preparation.release());
      const afterRelease = await shows();
      for (const step of after) await step(tab, state);
      await nextFrames(tab);
      const result = {
        beforeRelease,
        afterRelease,
        seen: await seen(),
        calls: await callRows(tab),
        keys: await tab.page.evaluate(() => window.keyCalls),
        menus: await openMenus(tab),
        focused: await focused(tab),
        tree: can.accessibilityTree ? asRead(await accessibilityTree(tab)) : null,
        pointer: await tab.page.evaluate(pointerShown),
        picture: await settledPicture(tab),
      };
      await tabs.close();
      return result;
    }

    for (const item of CASES) {
      test(`${item.what}: as without the preparation in between`, { skip: item.needs && missing(browser.record, item.needs) }, async () => {
        const held = await play(item, true);
        const plain = await play(item, false);
        assert.deepEqual(held.beforeRelease.seen.prepared, [], 'the menus were prepared before the inputs of the held page');
        // The preparation itself shows nothing and moves no focus.
        assert.deepEqual(held.afterRelease.seen.prepared, PREPARED, 'each menu prepared once, with its entries');
        assert.equal(held.afterRelease.seen.shown, held.beforeRelease.seen.shown, 'a menu shown by the preparation');
        assert.deepEqual(held.afterRelease.menus, held.beforeRelease.menus, 'the menus open, before and after the preparation');
        assert.equal(held.afterRelease.focused, held.beforeRelease.focused, 'the focus, before and after the preparation');
        assert.deepEqual(held.afterRelease.seen.focusWhileReleased, [], 'the focus moved during the preparation');
        for (const [which, result] of [['held', held], ['at its own time', plain]]) {
          assert.deepEqual(result.seen.prepared, PREPARED, `${which}: each menu prepared once, with its entries`);
        }
        assert.equal(held.seen.shown, plain.seen.shown, 'menus shown');
        assert.deepEqual(held.seen.focus, plain.seen.focus, 'where the focus went, in turn');
        assert.deepEqual(held.calls, plain.calls, 'what reached the program\'s mouse callback');
        assert.deepEqual(held.keys, plain.keys, 'what reached the program\'s keyboard callback');
        assert.deepEqual(held.menus, plain.menus, 'the menus open at the end');
        assert.equal(held.focused, plain.focused, 'what has the focus at the end');
        assert.deepEqual(held.tree, plain.tree, 'the accessibility tree at the end');
        assert.deepEqual(held.pointer, plain.pointer, 'the keyboard pointer at the end');
        if (!samePixels(held.picture, plain.picture)) {
          const file = (which) => path.join(OUTPUT_FOLDER, `${name}-prepared-${item.what.replace(/\W+/g, '-')}-${which}.png`);
          assert.fail(`the picture differs from the one without the preparation in between: ` +
            `${await save(held.picture, file('held'))}, against ${await save(plain.picture, file('not-held'))}`);
        }
      });
    }
  });
}
