// glsketch's page from the keyboard alone, in both browsers: the window in
// the tab order with a visible focus, the keyboard pointer that the arrows
// move and Enter or Space clicks with, and the menu as WAI-ARIA's menu
// pattern has it. (puppeteer's keyboard in Firefox has no ContextMenu key:
// there Shift+F10 stands for both.)
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { BROWSERS, browserForTests, expectPicture as expectShown, tabPerTest } from './browsers.mjs';
import {
  BOUND, COLOURS, COLOUR_ENTRIES, DESKTOP, HEIGHT, MAIN_ENTRIES, WIDTH, at, callRows as calls, canvasBox, choose,
  clickCalls, focused, grab, lineAngle, nextFrames, openMenus, press, samePixels, screenshot, type,
} from './session.mjs';

for (const name of Object.keys(BROWSERS)) {
  describe(`${name} by keyboard`, () => {
    const browser = browserForTests(name);
    const menuKeys = name === 'chromium' ? [['ContextMenu'], ['F10', ['Shift']]] : [['F10', ['Shift']]];
    const tab = tabPerTest(browser);
    let session = null;

    async function open() {
      session = await tab.open();
      return session;
    }

    // The picture without the keyboard pointer: the focus moved off the window.
    async function expectPicture(shapes, what) {
      await session.page.evaluate(() => document.activeElement.blur());
      await nextFrames(session);
      await expectShown(session, shapes, what, `${name}-keyboard`);
    }

    test('Tab reaches the window, which shows its focus; the arrows move a pointer drawn over the picture, Enter and Space click there', async () => {
      await open();
      const frameShot = async () => {
        const box = await canvasBox(session);
        return (await screenshot(session, { x: box.x - 6, y: box.y - 6, width: box.width + 12, height: 4 })).pixels;
      };
      const unfocused = await frameShot();
      await press(session, 'Tab');
      assert.equal(await focused(session), 'canvas', 'Tab did not reach the window');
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
          for (const [key, modifiers] of keys) await press(session, key, modifiers);
          await press(session, click);
          shapes.push({ kind: 'Line', colour: COLOURS.Red, angle: lineAngle(shapes.length), x: point[0], y: HEIGHT - point[1] });
        }
      };
      await play(moves);

      // The pointer is drawn over the picture where it points, and is no part of it.
      for (let i = 0; i < 10; i++) await press(session, 'ArrowUp', ['Shift']);
      const withPointer = await grab(session);
      const [x, y] = [312, 150];
      assert.notEqual(at(withPointer, x + 4, y), 0, 'no pointer is drawn where the keyboard points');
      assert.equal(at(withPointer, x + 20, y), 0, 'the pointer is drawn larger than a mark');
      await expectPicture(shapes, 'a click at each keyboard pointer position');
      assert.equal(at(await grab(session), x + 4, y), 0, 'the pointer stayed in the picture');

      await session.page.focus('#canvas');
      for (let i = 0; i < 10; i++) await press(session, 'ArrowDown', ['Shift']);
      await play(edges);
      assert.deepEqual(await calls(session), clickCalls(...moves.concat(edges).map(([, , point]) => point)));
    });

    test('Enter held down clicks once; "I" and "i" still reach the program, other keys change nothing', async () => {
      await open();
      await choose(session, 'Circle');
      const box = await canvasBox(session);
      await session.page.mouse.move(box.x + 200, box.y + 150);
      await session.page.focus('#canvas');
      await session.page.keyboard.down('Enter');
      await session.page.keyboard.down('Enter');  // the key repeats
      await session.page.keyboard.down('Enter');
      await session.page.keyboard.up('Enter');
      await nextFrames(session);
      assert.deepEqual(await calls(session), clickCalls([200, 150]), 'a held key clicked more than once');

      // Other keys change nothing; "i" makes the circle coarser.
      const before = await grab(session);
      await press(session, 'Escape');
      await type(session, 'x');
      await press(session, 'Backspace');
      assert.ok(samePixels(await grab(session), before), 'a key that means nothing changed the picture');
      await type(session, 'i');
      assert.ok(!samePixels(await grab(session), before), '"i" on the focused window did not reach the program');
      assert.deepEqual(await calls(session), clickCalls([200, 150]));
    });

    test('a resize keeps the keyboard pointer inside the window, as far from the lower-left corner as it fits, and where it was once the window is large again', async () => {
      await open();
      await press(session, 'Tab');
      for (let i = 0; i < 40; i++) await session.page.keyboard.press('ArrowRight');
      await session.page.keyboard.down('Shift');
      for (let i = 0; i < 40; i++) await session.page.keyboard.press('ArrowRight');
      await session.page.keyboard.up('Shift');
      await press(session, 'Enter');  // (639, 240): 239 above the lower edge
      await session.page.setViewport({ width: 500, height: 400, deviceScaleFactor: 1 });
      await session.page.waitForFunction(() => document.getElementById('canvas').width < 640, { timeout: 20000 });
      await nextFrames(session);
      const { width, height } = await canvasBox(session);
      await press(session, 'Enter');
      // Squeezed to a sliver and grown back, as a phone's browser may do
      // for a moment. MiniBrowser's window is no narrower than its toolbar:
      // in WebKit the sliver is a low one.
      await session.page.setViewport({ width: name === 'webkit' ? 500 : 120, height: 70, deviceScaleFactor: 1 });
      await session.page.waitForFunction(() => document.getElementById('canvas').height < 20, { timeout: BOUND });
      await session.page.setViewport(DESKTOP);
      await session.page.waitForFunction((w) => document.getElementById('canvas').width === w, { timeout: BOUND }, WIDTH);
      await nextFrames(session);
      await press(session, 'Enter');
      assert.deepEqual(await calls(session), clickCalls([639, 240], [width - 1, height - 1 - 239], [639, 240]));
    });

    test('where the mouse last was, the keyboard pointer starts', async () => {
      await open();
      const box = await canvasBox(session);
      await session.page.mouse.move(box.x + 100, box.y + 50);
      await session.page.mouse.move(box.x + 101, box.y + 52);
      await press(session, 'Tab');
      await press(session, ' ');
      assert.deepEqual(await calls(session), clickCalls([101, 52]));
    });

    test('the menu keys open the menu on "Color"; its keys move, skip the separator, open the submenu, choose and close', async () => {
      await open();
      await press(session, 'Tab');
      for (const [key, modifiers] of menuKeys) {
        await press(session, key, modifiers);
        assert.deepEqual(await openMenus(session), [MAIN_ENTRIES], `${key} did not open the menu`);
        assert.equal(await focused(session), 'Color', `${key}: the focus is not on "Color"`);
        await press(session, 'Escape');
        assert.deepEqual(await openMenus(session), [], 'Escape left the menu open');
        assert.equal(await focused(session), 'canvas', 'Escape did not give the focus back to the window');
      }
      const [menuKey, menuModifiers] = menuKeys[0];
      await press(session, menuKey, menuModifiers);
      // [key, modifiers, the focused entry after it, the open menus' count]
      const steps = [
        ['ArrowDown', 'Line', 1], ['End', 'Quit', 1], ['ArrowUp', 'Erase', 1], ['ArrowDown', 'Quit', 1],
        ['ArrowDown', 'Color', 1], ['ArrowUp', 'Quit', 1], ['Home', 'Color', 1],
        ['ArrowRight', 'Red', 2], ['ArrowUp', 'White', 2], ['ArrowDown', 'Red', 2], ['ArrowLeft', 'Color', 1],
        ['Enter', 'Red', 2], ['Escape', 'Color', 1], [' ', 'Red', 2], ['End', 'White', 2], ['Home', 'Red', 2],
        ['ArrowDown', 'Green', 2], ['ArrowDown', 'Blue', 2],
      ];
      for (const [key, entry, menus] of steps) {
        await press(session, key);
        assert.equal(await focused(session), entry, `after ${key}`);
        assert.equal((await openMenus(session)).length, menus, `after ${key}: the open menus`);
      }
      await press(session, 'Enter');  // Blue
      assert.deepEqual(await openMenus(session), [], 'a choice left the menu open');
      assert.equal(await focused(session), 'canvas', 'a choice did not give the focus back to the window');

      // Square, chosen; then Escape on "Circle" chooses nothing.
      await press(session, menuKey, menuModifiers);
      for (const key of ['ArrowDown', 'ArrowDown', 'ArrowDown', 'Enter']) await press(session, key);
      await press(session, menuKey, menuModifiers);
      for (const key of ['End', 'ArrowUp', 'ArrowUp']) await press(session, key);
      assert.equal(await focused(session), 'Circle');
      await press(session, 'Escape');
      await press(session, 'Enter');
      // Tab in the menu closes it, choosing nothing either.
      await press(session, menuKey, menuModifiers);
      await press(session, 'ArrowDown');
      await press(session, 'Tab');
      assert.deepEqual(await openMenus(session), [], 'Tab left the menu open');
      assert.deepEqual(await calls(session), clickCalls([320, 240]), 'a key for the menu reached the program');
      await expectPicture([{ kind: 'Square', colour: COLOURS.Blue, x: 320, y: HEIGHT - 240 }],
        'a blue square chosen from the keyboard');
    });

    // The key that chooses "Quit" acts once, however long it is held: its
    // repeats and its release do not press "Start again", which then has the
    // focus; a key pressed anew does.
    test('"Quit" chosen by a held Enter or Space leaves the page ended until "Start again" is pressed anew', async () => {
      for (const key of ['Enter', ' ']) {
        await open();
        await session.page.evaluate(() => { window.notReloaded = true; });
        await press(session, 'Tab');
        await press(session, ...menuKeys[0]);
        await press(session, 'End');
        assert.equal(await focused(session), 'Quit');
        for (let i = 0; i < 3; i++) await session.page.keyboard.down(key);
        await session.page.keyboard.up(key);
        await nextFrames(session);
        assert.equal(await session.page.evaluate(() => window.notReloaded), true,
          `a held ${JSON.stringify(key)} on "Quit" pressed "Start again" too`);
        assert.equal(await session.page.$eval('#ended', (element) => element.hidden), false, 'the page does not say that glsketch has ended');
        assert.equal(await focused(session), 'restart');
        await Promise.all([session.page.waitForNavigation(), session.page.keyboard.press(key)]);
        await tab.close();
      }
    });

    test('focus lost with the menu open closes it, choosing nothing', async () => {
      await open();
      await press(session, 'Tab');
      await press(session, ...menuKeys[0]);
      await session.page.evaluate(() => document.getElementById('help').setAttribute('tabindex', '-1'));
      await session.page.focus('#help');
      await nextFrames(session);
      assert.deepEqual(await openMenus(session), [], 'the menu stayed open without the focus');
      await session.page.focus('#canvas');
      await press(session, 'Enter');
      assert.deepEqual(await calls(session), clickCalls([320, 240]));
      await expectPicture([{ kind: 'Line', colour: COLOURS.Red, angle: lineAngle(0), x: 320, y: HEIGHT - 240 }],
        'a line after the menu lost the focus');
    });

    if (name === 'chromium') {
      test('the window and the menu\'s entries are named for assistive technology; the blank entry is a separator', async () => {
        await open();
        await press(session, 'Tab');
        await press(session, 'ContextMenu');
        await press(session, 'ArrowRight');
        const tree = await session.page.accessibility.snapshot({ interestingOnly: false });
        const found = [];
        const walk = (node) => {
          if (['application', 'menu', 'menuitem', 'separator'].includes(node.role)) found.push([node.role, node.name ?? '']);
          (node.children ?? []).forEach(walk);
        };
        walk(tree);
        assert.deepEqual(found, [['application', 'Picture'], ['menu', ''],
          ...MAIN_ENTRIES.map((label) => (label === '' ? ['separator', ''] : ['menuitem', label])),
          ['menu', 'Color'], ...COLOUR_ENTRIES.map((label) => ['menuitem', label])]);
      });
    }
  });
}
