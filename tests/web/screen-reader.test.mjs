// glsketch's page as a person who cannot see the picture gets it: the tree
// that a screen reader reads through AT-SPI, read afresh for each check
// (screen_reader.mjs), in each browser that shows its pages there (atSpi),
// and what Orca speaks for a short session where the suite runs Orca with
// the browser (orca). Everything is driven from the keyboard, as such a
// person drives it.
//
// The tree shows the picture's description (how many shapes, then each one's
// colour, kind and place), the list of shapes that a reader steps through,
// the menus' names, and the words of the polite live region #said after
// each action. Beside the tree, the page keeps a record of each change of
// its live regions (recordTelling): how many there were for a step, and how
// long the page's input had rested when each came. A burst of input may be
// told more than once on a machine that sends it slowly, but never before
// the input has rested, and its last words are its last state.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { BROWSERS, browserForTests, missing, tabPerTest } from './browsers.mjs';
import { startAccessibilityBus } from './screen_reader.mjs';
import {
  BOUND, COLOUR_ENTRIES, MAIN_ENTRIES, TITLE, hidePage, loseContext, nextFrames, press, restoreContext,
} from './tab.mjs';

// The document's name as AT-SPI gives it: HTML collapses the title's blanks.
const DOCUMENT = TITLE.replace(/ {2,}/g, ' ');
// Input rests this long, at least, before the page tells where it came to;
// well under the page's own wait (words.js's QUIET), and far over the
// moment between one move and the next.
const REST = 100;
// Far over words.js's QUIET: held this long, a menu would have been told over.
const HOLD = 1000;
const HELP = /^Mouse: a left click places a shape/;

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// ---- Reading the tree ------------------------------------------------------

function nodes(root, wanted) {
  const found = [];
  const walk = (node) => {
    if (wanted(node)) found.push(node);
    (node.children ?? []).forEach(walk);
  };
  if (root) walk(root);
  return found;
}

const byId = (root, id) => nodes(root, (node) => node.attributes.id === id)[0] ?? null;

// A node's text as a reader hears it: without the list's numbers, the
// placeholders of embedded objects, or the blank that tells the same words
// again.
function spokenText(text) {
  // WebKit joins the list's items with no blank between them.
  return (text ?? '').replace(/\ufffc/g, '').replace(/\u00a0/g, '').replace(/\.(?=[A-Z])/g, '. ')
    .replace(/(^|\. )\d+\. /g, '$1').trim();
}

// What the tree shows of the picture: its description, the shapes of the
// list, and the words of the live regions.
function shown(root) {
  const picture = byId(root, 'canvas');
  return {
    name: picture?.name,
    description: spokenText(picture?.description),
    shapes: nodes(byId(root, 'contents-shapes'), (node) => node.role === 'list item')
      .map((item) => spokenText(item.text ?? item.name)),
    said: spokenText(byId(root, 'said')?.text),
    lost: spokenText(byId(root, 'lost')?.text),
  };
}

// The description for these shapes: their count, then each, then the help.
function description(shapes) {
  const count = shapes.length === 0 ? 'No shapes.' : shapes.length === 1 ? '1 shape.' : `${shapes.length} shapes.`;
  return [count, ...shapes].join(' ');
}

// ---- The page's own record of what it told ---------------------------------

// Records each change of the live regions in the page: { region, words,
// rest (ms since the last input the page heard: a program's callback or
// a move of the keyboard pointer), hidden (the page was), menu (one was
// open) }; and each rewrite of the picture's description: { rest, hidden,
// menu }.
async function recordTelling(tab) {
  await tab.page.evaluate(() => {
    window.told = [];
    window.described = [];
    let lastInput = performance.now();
    const heard = () => { lastInput = performance.now(); };
    const moment = () => ({ rest: performance.now() - lastInput, hidden: document.hidden,
      menu: document.querySelector('.glut-menu') !== null });
    const changes = { childList: true, characterData: true, subtree: true };
    const entry = getWasmTableEntry;
    getWasmTableEntry = (index) => {
      const callback = entry(index);
      return (...values) => {
        if (values.length > 0) heard();
        return callback(...values);
      };
    };
    new MutationObserver(heard).observe(document.querySelector('.glut-keyboard-pointer'), { attributes: true });
    for (const region of ['said', 'lost']) {
      const element = document.getElementById(region);
      new MutationObserver(() => window.told.push({ region, words: element.textContent.replace(/\u00a0/g, ''),
        ...moment() })).observe(element, changes);
    }
    new MutationObserver(() => window.described.push(moment())).observe(document.getElementById('contents'), changes);
  });
}

const toldSince = async (tab, from) => (await tab.page.evaluate(() => window.told)).slice(from);
const toldCount = async (tab) => (await tab.page.evaluate(() => window.told.length));
const describedSince = async (tab, from) => (await tab.page.evaluate(() => window.described)).slice(from);

// ---- A session by the keyboard ---------------------------------------------

const down = (n) => Array(n).fill(['ArrowDown']);
const menu = (...keys) => [['F10', ['Shift']], ...keys, ['Enter']];

// One step a row: what it is, its keys ([key, modifiers]), the words told
// once for it, and the shapes the picture holds after it (null: unchanged).
const SESSION = [
  ['Tab onto the picture', [['Tab']], 'Pointer at 320, 240, centre.', null],
  ['Enter places a line', [['Enter']], 'Red line placed at 320, 240, centre; 1 shape.',
    ['Red line at 320, 240, centre.']],
  ['Shift+Up moves the pointer ten pixels', [['ArrowUp', ['Shift']]], 'Pointer at 320, 250, centre.', null],
  ['the colour submenu: Green', menu(['ArrowRight'], ['ArrowDown']), 'Pen: green line.', null],
  ['the menu: Circle', menu(...down(5)), 'Pen: green circle.', null],
  ['Enter places a circle', [['Enter']], 'Green circle placed at 320, 250, centre; 2 shapes.',
    ['Red line at 320, 240, centre.', 'Green circle at 320, 250, centre.']],
  ['I: smoother circles', [['I', ['Shift']]], 'Circles: 45 sides.', null],
  ['i: coarser circles', [['i']], 'Circles: 40 sides.', null],
  ['the menu: Erase', menu(['End'], ['ArrowUp']), 'Erased: no shapes.', []],
];

// The keys of a step, as a person presses them, each let go before the next.
async function pressAll(tab, keys) {
  for (const [key, modifiers = []] of keys) await press(tab, key, modifiers);
}

// The same keys as fast as the driver sends them, as a key held down repeats.
async function burst(tab, key, times, modifiers = []) {
  const keyboard = tab.page.keyboard;
  for (const modifier of modifiers) await keyboard.down(modifier);
  for (let i = 0; i < times; i++) await keyboard.press(key);
  for (const modifier of [...modifiers].reverse()) await keyboard.up(modifier);
}

const atSpi = Object.values(BROWSERS).filter((record) => record.can.atSpi);
for (const record of atSpi) describe(`${record.name} through AT-SPI`, () => {
  // The session first, then the browser on it (read as it starts); ended
  // in the other order.
  let session = null;
  before(async () => {
    session = await startAccessibilityBus();
  });
  const tabs = tabPerTest(browserForTests(record.name, { hidesPage: true, get screenReader() { return session; } }));
  after(async () => session?.stop());

  // The tree once it satisfies check (which returns the problem, or ''),
  // read afresh each time; fails with the last problem after BOUND.
  async function treeWhere(check, what) {
    const begun = Date.now();
    for (;;) {
      const root = await session.tree(DOCUMENT);
      const problem = root === null ? 'no document in the tree' : check(shown(root), root);
      if (problem === '') return root;
      if (Date.now() - begun > BOUND) assert.fail(`${what}: ${problem}`);
      await sleep(100);
    }
  }

  // The tree once the live region says words, and the picture shows
  // shapes (null: whatever it says, or shows).
  function until(words, shapes, what) {
    return treeWhere((seen) => {
      if (words !== null && seen.said !== words) return `the live region says ${JSON.stringify(seen.said)}, not ${JSON.stringify(words)}`;
      if (shapes === null) return '';
      if (!seen.description.startsWith(`${description(shapes)} `) || !HELP.test(seen.description.slice(description(shapes).length + 1))) {
        return `the picture's description is ${JSON.stringify(seen.description)}, not ${JSON.stringify(description(shapes))} and the help`;
      }
      return JSON.stringify(seen.shapes) === JSON.stringify(shapes) ? '' : `the list of shapes is ${JSON.stringify(seen.shapes)}`;
    }, what);
  }

  async function open() {
    const tab = await tabs.open();
    await recordTelling(tab);
    return tab;
  }

  test('an empty picture is described as having no shapes, and nothing is told', async () => {
    const tab = await open();
    const root = await treeWhere((seen) => (seen.name === 'Picture' ? '' : `the picture is named ${seen.name}`), 'on loading');
    const seen = shown(root);
    assert.ok(seen.description.startsWith('No shapes. ') && HELP.test(seen.description.slice('No shapes. '.length)),
      `the picture's description: ${seen.description}`);
    assert.deepEqual(seen.shapes, [], 'the list of shapes');
    assert.equal(seen.said, '', 'the live region');
    assert.deepEqual(await toldSince(tab, 0), [], 'told on loading');
  });

  test('a session by the keyboard: each action told once, and the picture described after each', async () => {
    const tab = await open();
    let shapes = [];
    for (const [what, keys, words, after] of SESSION) {
      const from = await toldCount(tab);
      await pressAll(tab, keys);
      if (after !== null) shapes = after;
      await until(words, shapes, what);
      const told = await toldSince(tab, from);
      assert.deepEqual(told.map(({ region, words: said }) => [region, said]), [['said', words]], `${what}: told once`);
    }
  });

  test('both menus are named, and take the focus on their first entry', async () => {
    const tab = await open();
    await pressAll(tab, [['Tab'], ['F10', ['Shift']]]);
    const menus = (root) => nodes(root, (node) => node.role === 'menu').map((found) => ({
      name: found.name,
      entries: nodes(found, (node) => ['menu item', 'separator'].includes(node.role))
        .map((entry) => (entry.role === 'separator' ? '' : entry.name)),
    }));
    const focusedEntry = (root) => nodes(root, (node) => node.role === 'menu item' && node.focused).map((node) => node.name);
    const expect = (levels, focused, what) => treeWhere((seen, root) => {
      const found = JSON.stringify([menus(root), focusedEntry(root)]);
      return found === JSON.stringify([levels, [focused]]) ? '' : `the menus and the focused entry are ${found}`;
    }, what);
    const main = { name: 'glsketch', entries: MAIN_ENTRIES };
    await expect([main], 'Color', 'the menu opened');
    await press(tab, 'ArrowRight');
    // The submenu's entries are in the main menu's tree too: it is owned by the picture, beside it.
    await expect([main, { name: 'Color', entries: COLOUR_ENTRIES }], 'Red', 'the submenu opened');
  });

  test('the 21st shape starts a new picture; a burst of shapes is told and described at rest, ending on the last', async () => {
    const tab = await open();
    await press(tab, 'Tab');
    await until('Pointer at 320, 240, centre.', [], 'Tab onto the picture');
    const from = await toldCount(tab);
    const describedFrom = (await describedSince(tab, 0)).length;
    await burst(tab, 'Enter', 20);
    const twenty = Array(20).fill('Red line at 320, 240, centre.');
    await until('Red line placed at 320, 240, centre; 20 shapes.', twenty, 'twenty lines in a burst');
    const told = await toldSince(tab, from);
    assert.ok(told.every(({ rest }) => rest >= REST), `told before the input rested: ${JSON.stringify(told)}`);
    // A driver slow to type splits the burst: each part is described at its rest.
    const described = await describedSince(tab, describedFrom);
    assert.ok(described.length > 0 && described.every(({ rest }) => rest >= REST),
      `the description was rewritten before the input rested: ${JSON.stringify(described)}`);
    const before21 = await toldCount(tab);
    await press(tab, 'Enter');
    const words = 'New picture: red line placed at 320, 240, centre; 1 shape.';
    await until(words, ['Red line at 320, 240, centre.'], 'the 21st line');
    assert.deepEqual((await toldSince(tab, before21)).map((entry) => entry.words), [words], 'the 21st: told once');
  });

  // A menu opened at once after Enter, and kept open for HOLD ms: nothing
  // is told over its entries, nor is the picture described again under it.
  // Each row: how the menu ends, and the last words, told after it.
  const HELD = [
    ['Escape', [['Escape']], 'Red line placed at 320, 240, centre; 1 shape.'],
    ['a choice', [...down(5), ['Enter']], 'Pen: red circle.'],
  ];
  for (const [how, keys, words] of HELD) {
    test(`an open menu holds back what Enter did; ${how} ends it, and its words are told`, async () => {
      const tab = await open();
      await press(tab, 'Tab');
      await until('Pointer at 320, 240, centre.', [], 'Tab onto the picture');
      const from = await toldCount(tab);
      const describedFrom = (await describedSince(tab, 0)).length;
      await tab.page.keyboard.press('Enter');
      await press(tab, 'F10', ['Shift']);
      await tab.page.waitForSelector('.glut-menu', { timeout: BOUND });
      await sleep(HOLD);
      await pressAll(tab, keys);
      await until(words, ['Red line at 320, 240, centre.'], how);
      const told = await toldSince(tab, from);
      assert.ok(told.every(({ menu }) => !menu), `told while the menu was open: ${JSON.stringify(told)}`);
      assert.equal(told[told.length - 1].words, words, 'the last words');
      const described = await describedSince(tab, describedFrom);
      assert.ok(described.every(({ menu }) => !menu), `described while the menu was open: ${JSON.stringify(described)}`);
    });
  }

  // Each row: the key, how often, with what, and the last state's words.
  const BURSTS = [
    ['ArrowRight', 10, [], 'Pointer at 330, 240, centre.'],
    ['ArrowDown', 5, ['Shift'], 'Pointer at 320, 190, centre.'],
    ['I', 6, ['Shift'], 'Circles: 60 sides, the most.'],
    ['i', 12, [], 'Circles: 5 sides, the fewest.'],
  ];
  for (const [key, times, modifiers, words] of BURSTS) {
    test(`${key} held down ${times} times: told where it came to rest, never at each step`, async () => {
      const tab = await open();
      await press(tab, 'Tab');
      await until('Pointer at 320, 240, centre.', null, 'Tab onto the picture');
      const from = await toldCount(tab);
      await burst(tab, key, times, modifiers);
      await until(words, null, `${key} ${times} times`);
      const told = await toldSince(tab, from);
      assert.ok(told.length > 0 && told.every(({ rest }) => rest >= REST),
        `told before the input rested: ${JSON.stringify(told)}`);
      assert.equal(told[told.length - 1].words, words, 'the last words');
    });
  }

  test('"Quit" is told once, as the program ends', async () => {
    const tab = await open();
    await press(tab, 'Tab');
    await until('Pointer at 320, 240, centre.', [], 'Tab onto the picture');
    await pressAll(tab, menu(['End']));
    await until('Quit: glsketch has ended.', [], 'Quit chosen');
    assert.deepEqual((await toldSince(tab, 0)).map((entry) => entry.words),
      ['Pointer at 320, 240, centre.', 'Quit: glsketch has ended.'], 'told');
  });

  test('a lost context is told once, and its return once', async () => {
    const tab = await open();
    await loseContext(tab);
    await treeWhere((seen) => (/taken the picture away/.test(seen.lost) ? '' : `the loss says ${JSON.stringify(seen.lost)}`),
      'the context lost');
    await restoreContext(tab);
    await until('The picture is back.', [], 'the context given back');
    const told = await toldSince(tab, 0);
    assert.deepEqual(told.map(({ region, words }) => [region, /taken the picture away/.test(words) ? 'lost' : words]),
      [['lost', 'lost'], ['lost', ''], ['said', 'The picture is back.']], 'told');
  });

  test('a hidden page tells nothing, and its description stays true', async () => {
    const tab = await open();
    await press(tab, 'Tab');
    await until('Pointer at 320, 240, centre.', [], 'Tab onto the picture');
    const from = await toldCount(tab);
    const show = await hidePage(tab);
    // A shape placed as GLUT places it, on a page no one sees; the page's
    // timers, waited for here, run in the order they were set.
    await tab.page.evaluate(() => new Promise((resolve) => {
      getWasmTableEntry(GLUT.mouseFunc)(0, 0, 100, 80);
      getWasmTableEntry(GLUT.mouseFunc)(0, 1, 100, 80);
      setTimeout(resolve, 1000);
    }));
    await show();
    await nextFrames(tab);
    await until(null, ['Red line at 100, 400, top left.'], 'the page shown again');
    // Shown again, the page may tell where the mouse moved its pointer
    // (a window restored under the X pointer), but nothing of the shape.
    const told = await toldSince(tab, from);
    assert.deepEqual(told.filter((entry) => entry.hidden || !entry.words.startsWith('Pointer at ')), [],
      'told while hidden, or of what was done then');
  });
});

for (const record of atSpi) describe(`${record.name} read by Orca`, { skip: missing(record, 'orca') }, () => {
  let session = null;
  let orca = null;
  before(async () => {
    session = await startAccessibilityBus();
    orca = await session.startOrca();
  });
  const tabs = tabPerTest(browserForTests(record.name, { get screenReader() { return session; } }));
  after(async () => {
    await orca?.stop();
    await session?.stop();
  });

  // Each step: what it is, its keys, and what Orca must speak for it, in
  // that order (a pattern a line, each line whole); Orca echoes keys and
  // more between them.
  const STEPS = [
    ['Tab onto the picture', [['Tab']], [/^Pointer at 320, 240, centre\.$/]],
    ['Enter places a line', [['Enter']], [/^Red line placed at 320, 240, centre; 1 shape\.$/]],
    // (Orca says "glsketch menu" first, in most runs.)
    ['the menu opened, on its first entry', [['F10', ['Shift']]], [/^Color collapsed\.?$/]],
    ['the colour submenu opened', [['ArrowRight']], [/^Red\.$/]],
    ['Down to Green', [['ArrowDown']], [/^Green\.$/]],
    ['Green chosen', [['Enter']], [/^Pen: green line\.$/]],
    ['I: smoother circles', [['I', ['Shift']]], [/^Circles: 45 sides\.$/]],
    ['the menu opened again', [['F10', ['Shift']]], [/^Color collapsed\.?$/]],
    ['End, to Quit', [['End']], [/^Quit\.$/]],
    ['Up, to Erase', [['ArrowUp']], [/^Erase\.$/]],
    ['Erase chosen', [['Enter']], [/^Erased: no shapes\.$/]],
  ];

  test('a short session by the keyboard, as Orca speaks it', async () => {
    const tab = await tabs.open();
    await recordTelling(tab);
    for (const [what, keys, patterns] of STEPS) {
      const from = orca.spoken().length;
      await pressAll(tab, keys);
      const begun = Date.now();
      for (;;) {
        const lines = orca.spoken().slice(from);
        let at = 0;
        for (const line of lines) if (at < patterns.length && patterns[at].test(line)) at += 1;
        if (at === patterns.length) break;
        if (Date.now() - begun > BOUND) {
          assert.fail(`${what}: Orca spoke ${JSON.stringify(lines)}, not ${patterns.slice(at).join(', ')} after the rest`);
        }
        await sleep(100);
      }
    }
  });

  test('ten moves of the keyboard pointer: Orca speaks where it came to rest, and nowhere it only passed', async () => {
    const tab = await tabs.open();
    await recordTelling(tab);
    await press(tab, 'Tab');
    const from = orca.spoken().length;
    await burst(tab, 'ArrowRight', 10);
    const last = 'Pointer at 330, 240, centre.';
    const begun = Date.now();
    while (!orca.spoken().slice(from).includes(last)) {
      if (Date.now() - begun > BOUND) assert.fail(`Orca spoke ${JSON.stringify(orca.spoken().slice(from))}, not "${last}"`);
      await sleep(100);
    }
    // Each position spoken was told by the page once the pointer rested there.
    const atRest = (await toldSince(tab, 0)).filter(({ rest }) => rest >= REST).map((entry) => entry.words);
    const pointer = orca.spoken().slice(from).filter((line) => line.startsWith('Pointer at'));
    assert.deepEqual(pointer.filter((line) => !atRest.includes(line)), [], 'spoken, but not told at rest by the page');
  });
});
