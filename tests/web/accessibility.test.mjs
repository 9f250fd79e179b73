// axe-core (tests/web's lockfile pins it) on glsketch's page, with the menu
// closed and open, on the desktop and on a phone: no violation of WCAG 2.0,
// 2.1 and 2.2 A and AA, nor of axe's best practices.
//
// axe is added to the tab as a script, which the page's own policy refuses:
// so these run in each browser that can run the tests' scripts beside the
// policy (scriptsBesidePolicy), and the phone's menu, which opens on a long
// press, where the browser sends touch.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { BROWSERS, browserForTests, missing, tabPerTest } from './browsers.mjs';
import {
  DESKTOP_VIEWPORT, longPress, nextFrames, openMenus, phone, press, scriptsBesidePolicy, tapEntry,
} from './tab.mjs';

const axeSource = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');
const TAGS = ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'wcag22aa', 'best-practice'];

const besidePolicy = Object.values(BROWSERS).filter((record) => record.can.scriptsBesidePolicy);
for (const record of besidePolicy) describe(`${record.name} and axe-core`, () => {
  const tabs = tabPerTest(browserForTests(record.name));
  let tab = null;

  async function open(viewport) {
    tab = await tabs.open(viewport);
    await scriptsBesidePolicy(tab);
    await tab.page.evaluate(axeSource);
  }

  async function violations() {
    const results = await tab.page.evaluate((tags) => axe.run(document, { runOnly: { type: 'tag', values: tags } }), TAGS);
    assert.ok(results.passes.length > 0, 'axe checked nothing');
    return results.violations.map((violation) =>
      `${violation.id}: ${violation.help} (${violation.nodes.map((node) => node.target.join(' ')).join(', ')})`);
  }

  test('the page on a desktop, the menu closed, open and with its submenu', async () => {
    await open(DESKTOP_VIEWPORT);
    assert.deepEqual(await violations(), [], 'the menu closed');
    await press(tab, 'Tab');
    await press(tab, 'F10', ['Shift']);
    assert.equal((await openMenus(tab)).length, 1);
    assert.deepEqual(await violations(), [], 'the menu open');
    await press(tab, 'ArrowRight');
    assert.equal((await openMenus(tab)).length, 2);
    assert.deepEqual(await violations(), [], 'the submenu open');
  });

  test('the page on a phone, the menu closed and open', { skip: missing(record, 'touch') }, async () => {
    await open(phone(390, 844));
    assert.deepEqual(await violations(), [], 'the menu closed');
    await longPress(tab, 20, 20);
    await tapEntry(tab, 0, 'Color');
    await nextFrames(tab);
    assert.equal((await openMenus(tab)).length, 2);
    assert.deepEqual(await violations(), [], 'the menus open');
  });
});
