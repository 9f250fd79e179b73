// glsketch's page from the keyboard alone: the window in the tab order with a
// visible focus, the keyboard pointer that the arrows move and Enter or Space
// clicks with, and the menu as WAI-ARIA's menu pattern has it, opened by the
// ContextMenu key or Shift+F10 (Shift+F10 alone where the driver has no
// ContextMenu key); and, where the accessibility tree can be read, the names
// assistive technology is given.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { BROWSERS, browserForTests, expectPicture as expectShown, tabPerTest } from './browsers.mjs';
import {
  BOUND, COLOURS, COLOUR_ENTRIES, DESKTOP_VIEWPORT, HEIGHT, MAIN_ENTRIES, WIDTH, accessibilityTree, at, callRows as calls,
  canvasBox, choose, clickCalls, focused, grab, lineAngle, nextFrames, openMenus, press, samePixels, screenshot, type,
} from './tab.mjs';

for (const name of Object.keys(BROWSERS)) {
  describe(`${name} by keyboard`, () => {
    const browser = browserForTests(name);
    const menuKeys = [...(browser.can.menuKey ? [['ContextMenu']] : []), ['F10', ['Shift']]];
    const tabs = tabPerTest(browser);
    let tab = null;

    async function open() {
      tab = await tabs.open();
      return tab;
    }

    // The picture without the keyboard pointer: the focus moved off the window.
    async function expectPicture(shapes, what) {
      await tab.page.evaluate(() => document.activeElement.blur());
      await nextFrames(tab);
      await expectShown(tab, shapes, what, `${name}-keyboard`);
    }

    test('Tab reaches the window, which shows its focus; the arrows move a pointer drawn over the picture, Enter and Space click there', async () => {
      await open();
      const frameShot = async () => {
        const box = await canvasBox(tab);
        return (await screenshot(tab, { x: box.x - 6, y: box.y - 6, width: box.width + 12, height: 4 })).pixels;
      };
      const unfocused = await frameShot();
      await press(tab, 'Tab');
      assert.equal(await focused(tab), 'canvas', 'Tab did not reach the window');
      assert.notDeepEqual(await frameShot(), unfocused, 'the focused window looks as the unfocused one');

      // The pointer starts at the centre; 1 pixel a press, 10 with Shift.
      const moves = [
        [[], 'Enter', [320, 240]],
        [[['ArrowRight'], ['ArrowRight'], ['ArrowUp']], ' ', [322, 239]],
        [[['ArrowLeft', ['Shift']], ['ArrowDown', ['Shift']], ['ArrowDown']], 'Enter', [312, 250]],
      ];
      // Pushed past the edges, it stays inside the window.
      const edges = [
        [Array(40).fill(['ArrowLeft', ['Shift']]).concat(Array(30).fill(['ArrowUp', ['Shift']])), 'Enter', [0, 0]],
        [Array(70).fill(['ArrowRight', ['Shift']]).concat(Array(50).fill(['ArrowDown', ['Shift']])), ' ', [WIDTH - 1, HEIGHT - 1]],
      ];
      const shapes = [];
      const play = async (steps) => {
        for (const [keys, click, point] of steps) {
          for (const [key, modifiers] of keys) await press(tab, key, modifiers);
          await press(tab, click);
          shapes.push({ kind: 'Line', colour: COLOURS.Red, angle: lineAngle(shapes.length), x: point[0], y: HEIGHT - point[1] });
        }
      };
      await play(moves);

      // The pointer is drawn over the picture where it points, and is no part of it.
      for (let i = 0; i < 10; i++) await press(tab, 'ArrowUp', ['Shift']);
      const withPointer = await grab(tab);
      const [x, y] = [312, 150];
      assert.notEqual(at(withPointer, x + 4, y), 0, 'no pointer is drawn where the keyboard points');
      assert.equal(at(withPointer, x + 20, y), 0, 'the pointer is drawn larger than a mark');
      await expectPicture(shapes, 'a click at each keyboard pointer position');
      assert.equal(at(await grab(tab), x + 4, y), 0, 'the pointer stayed in the picture');

      await tab.page.focus('#canvas');
      for (let i = 0; i < 10; i++) await press(tab, 'ArrowDown', ['Shift']);
      await play(edges);
      assert.deepEqual(await calls(tab), clickCalls(...moves.concat(edges).map(([, , point]) => point)));
    });

    test('Enter held down clicks once; "I" and "i" still reach the program, other keys change nothing', async () => {
      await open();
      await choose(tab, 'Circle');
      const box = await canvasBox(tab);
      await tab.page.mouse.move(box.x + 200, box.y + 150);
      await tab.page.focus('#canvas');
      await tab.page.keyboard.down('Enter');
      await tab.page.keyboard.down('Enter');  // the key repeats
      await tab.page.keyboard.down('Enter');
      await tab.page.keyboard.up('Enter');
      await nextFrames(tab);
      assert.deepEqual(await calls(tab), clickCalls([200, 150]), 'a held key clicked more than once');

      // Other keys change nothing; "i" makes the circle coarser.
      const before = await grab(tab);
      await press(tab, 'Escape');
      await type(tab, 'x');
      await press(tab, 'Backspace');
      assert.ok(samePixels(await grab(tab), before), 'a key that means nothing changed the picture');
      await type(tab, 'i');
      assert.ok(!samePixels(await grab(tab), before), '"i" on the focused window did not reach the program');
      assert.deepEqual(await calls(tab), clickCalls([200, 150]));
    });

    test('a resize keeps the keyboard pointer inside the window, as far from the lower-left corner as it fits, and where it was once the window is large again', async () => {
      await open();
      await press(tab, 'Tab');
      for (let i = 0; i < 40; i++) await tab.page.keyboard.press('ArrowRight');
      await tab.page.keyboard.down('Shift');
      for (let i = 0; i < 40; i++) await tab.page.keyboard.press('ArrowRight');
      await tab.page.keyboard.up('Shift');
      await press(tab, 'Enter');  // (639, 240): 239 above the lower edge
      await tab.page.setViewport({ width: 500, height: 400, deviceScaleFactor: 1 });
      await tab.page.waitForFunction(() => document.getElementById('canvas').width < 640, { timeout: 20000 });
      await nextFrames(tab);
      const { width, height } = await canvasBox(tab);
      await press(tab, 'Enter');
      // Squeezed to a sliver and grown back, as a phone's browser may do
      // for a moment: a low one, where the browser shows no narrower.
      await tab.page.setViewport({ width: Math.max(120, browser.record.narrowest), height: 70, deviceScaleFactor: 1 });
      await tab.page.waitForFunction(() => document.getElementById('canvas').height < 20, { timeout: BOUND });
      await tab.page.setViewport(DESKTOP_VIEWPORT);
      await tab.page.waitForFunction((w) => document.getElementById('canvas').width === w, { timeout: BOUND }, WIDTH);
      await nextFrames(tab);
      await press(tab, 'Enter');
      assert.deepEqual(await calls(tab), clickCalls([639, 240], [width - 1, height - 1 - 239], [639, 240]));
    });

    test('where the mouse last was, the keyboard pointer starts', async () => {
      await open();
      const box = await canvasBox(tab);
      await tab.page.mouse.move(box.x + 100, box.y + 50);
      await tab.page.mouse.move(box.x + 101, box.y + 52);
      await press(tab, 'Tab');
      await press(tab, ' ');
      assert.deepEqual(await calls(tab), clickCalls([101, 52]));
    });

    test('the menu keys open the menu on "Color"; its keys move, skip the separator, open the submenu, choose and close', async () => {
      await open();
      await press(tab, 'Tab');
      for (const [key, modifiers] of menuKeys) {
        await press(tab, key, modifiers);
        assert.deepEqual(await openMenus(tab), [MAIN_ENTRIES], `${key} did not open the menu`);
        assert.equal(await focused(tab), 'Color', `${key}: the focus is not on "Color"`);
        await press(tab, 'Escape');
        assert.deepEqual(await openMenus(tab), [], 'Escape left the menu open');
        assert.equal(await focused(tab), 'canvas', 'Escape did not give the focus back to the window');
      }
      const [menuKey, menuModifiers] = menuKeys[0];
      await press(tab, menuKey, menuModifiers);
      // [key, modifiers, the focused entry after it, the open menus' count]
      const steps = [
        ['ArrowDown', 'Line', 1], ['End', 'Quit', 1], ['ArrowUp', 'Erase', 1], ['ArrowDown', 'Quit', 1],
        ['ArrowDown', 'Color', 1], ['ArrowUp', 'Quit', 1], ['Home', 'Color', 1],
        ['ArrowRight', 'Red', 2], ['ArrowUp', 'White', 2], ['ArrowDown', 'Red', 2], ['ArrowLeft', 'Color', 1],
        ['Enter', 'Red', 2], ['Escape', 'Color', 1], [' ', 'Red', 2], ['End', 'White', 2], ['Home', 'Red', 2],
        ['ArrowDown', 'Green', 2], ['ArrowDown', 'Blue', 2],
      ];
      for (const [key, entry, menus] of steps) {
        await press(tab, key);
        assert.equal(await focused(tab), entry, `after ${key}`);
        assert.equal((await openMenus(tab)).length, menus, `after ${key}: the open menus`);
      }
      await press(tab, 'Enter');  // Blue
      assert.deepEqual(await openMenus(tab), [], 'a choice left the menu open');
      assert.equal(await focused(tab), 'canvas', 'a choice did not give the focus back to the window');

      // Square, chosen; then Escape on "Circle" chooses nothing.
      await press(tab, menuKey, menuModifiers);
      for (const key of ['ArrowDown', 'ArrowDown', 'ArrowDown', 'Enter']) await press(tab, key);
      await press(tab, menuKey, menuModifiers);
      for (const key of ['End', 'ArrowUp', 'ArrowUp']) await press(tab, key);
      assert.equal(await focused(tab), 'Circle');
      await press(tab, 'Escape');
      await press(tab, 'Enter');
      // Tab in the menu closes it, choosing nothing either.
      await press(tab, menuKey, menuModifiers);
      await press(tab, 'ArrowDown');
      await press(tab, 'Tab');
      assert.deepEqual(await openMenus(tab), [], 'Tab left the menu open');
      assert.deepEqual(await calls(tab), clickCalls([320, 240]), 'a key for the menu reached the program');
      await expectPicture([{ kind: 'Square', colour: COLOURS.Blue, x: 320, y: HEIGHT - 240 }],
        'a blue square chosen from the keyboard');
    });

    // The key that chooses "Quit" acts once, however long it is held: its
    // repeats and its release do not press "Start again", which then has the
    // focus; a key pressed anew does.
    test('"Quit" chosen by a held Enter or Space leaves the page ended until "Start again" is pressed anew', async () => {
      for (const key of ['Enter', ' ']) {
        await open();
        await tab.page.evaluate(() => { window.notReloaded = true; });
        await press(tab, 'Tab');
        await press(tab, ...menuKeys[0]);
        await press(tab, 'End');
        assert.equal(await focused(tab), 'Quit');
        for (let i = 0; i < 3; i++) await tab.page.keyboard.down(key);
        await tab.page.keyboard.up(key);
        await nextFrames(tab);
        assert.equal(await tab.page.evaluate(() => window.notReloaded), true,
          `a held ${JSON.stringify(key)} on "Quit" pressed "Start again" too`);
        assert.equal(await tab.page.$eval('#ended', (element) => element.hidden), false, 'the page does not say that glsketch has ended');
        assert.equal(await focused(tab), 'restart');
        await Promise.all([tab.page.waitForNavigation(), tab.page.keyboard.press(key)]);
        await tabs.close();
      }
    });

    test('focus lost with the menu open closes it, choosing nothing', async () => {
      await open();
      await press(tab, 'Tab');
      await press(tab, ...menuKeys[0]);
      await tab.page.evaluate(() => document.getElementById('help').setAttribute('tabindex', '-1'));
      await tab.page.focus('#help');
      await nextFrames(tab);
      assert.deepEqual(await openMenus(tab), [], 'the menu stayed open without the focus');
      await tab.page.focus('#canvas');
      await press(tab, 'Enter');
      assert.deepEqual(await calls(tab), clickCalls([320, 240]));
      await expectPicture([{ kind: 'Line', colour: COLOURS.Red, angle: lineAngle(0), x: 320, y: HEIGHT - 240 }],
        'a line after the menu lost the focus');
    });

    if (browser.can.accessibilityTree) {
      test('the window and the menu\'s entries are named for assistive technology; the blank entry is a separator', async () => {
        await open();
        await press(tab, 'Tab');
        await press(tab, 'ContextMenu');
        await press(tab, 'ArrowRight');
        const tree = await accessibilityTree(tab);
        const found = [];
        const walk = (node) => {
          if (['application', 'menu', 'menuitem', 'separator'].includes(node.role)) found.push([node.role, node.name ?? '']);
          (node.children ?? []).forEach(walk);
        };
        walk(tree);
        assert.deepEqual(found, [['application', 'Picture'], ['menu', 'glsketch'],
          ...MAIN_ENTRIES.map((label) => (label === '' ? ['separator', ''] : ['menuitem', label])),
          ['menu', 'Color'], ...COLOUR_ENTRIES.map((label) => ['menuitem', label])]);
      });
    }
  });
}
