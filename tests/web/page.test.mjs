// glsketch's page used as a person uses it, each behaviour checked on the
// picture the browser shows: its start, clicks and the shapes, the menu and
// its submenu, the keys, resizing, the end, and the page from the disk.
// Every test opens the page in a tab of its own, so each meets a freshly
// started program, and ends by checking that nothing reached the console and
// that the page asked for nothing beyond its own files.
//
//   node --test tests/web/    (scripts/web_test.sh builds the page first)
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import {
  BROWSERS, OUTPUT_FOLDER, PAGE_FOLDER, browserForTests, expectPicture as expectShown, missing, tabPerTest,
} from './browsers.mjs';
import {
  COLOURS, COLOUR_ENTRIES, DESKTOP_VIEWPORT, HEIGHT, MAIN_ENTRIES, TITLE, WIDTH, at, callRows, canvasBox, choose,
  chooseColour, clickAt, clickCalls, countLit, grab, lineAngle, lowerLeft, mouseCalls, nextFrames,
  openMenu, openMenus, pictureProblems, resize, samePixels, save, screenshot, type, waitForStart,
} from './tab.mjs';

for (const name of Object.keys(BROWSERS)) {
  describe(name, () => {
    const browser = browserForTests(name);
    const tabs = tabPerTest(browser);
    let tab = null;

    async function open(url = browser.url) {
      tab = await tabs.open(DESKTOP_VIEWPORT, url);
      return tab;
    }

    const expectPicture = (shapes, what) => expectShown(tab, shapes, what, name);

    async function place(shapes, shape, x, y) {
      await clickAt(tab, x, y);
      const box = await canvasBox(tab);
      shapes.push({ ...shape, x, y: box.height - y });
    }

    test('starts as the window does: its title, a black 640x480 canvas', async () => {
      await open();
      // document.title would collapse the two blanks, as HTML reads titles.
      assert.equal(await tab.page.evaluate(() => document.querySelector('title').textContent), TITLE);
      const canvas = await tab.page.evaluate(() => {
        const element = document.getElementById('canvas');
        return { width: element.width, height: element.height,
          shown: [element.clientWidth, element.clientHeight] };
      });
      assert.deepEqual(canvas, { width: WIDTH, height: HEIGHT, shown: [WIDTH, HEIGHT] });
      const picture = await grab(tab);
      assert.deepEqual([picture.width, picture.height], [WIDTH, HEIGHT]);
      assert.equal(countLit(picture), 0, 'the canvas is not black at start');
    });

    test('a left click places the shape under the pointer, y counted from the bottom', async () => {
      await open();
      const shapes = [];
      for (const [x, y] of [[55, 55], [300, 150], [585, 425]]) {
        await place(shapes, { kind: 'Line', colour: COLOURS.Red, angle: lineAngle(shapes.length) }, x, y);
        await expectPicture(shapes, `a click at window point (${x}, ${y})`);
      }
      assert.deepEqual(await callRows(tab), clickCalls([55, 55], [300, 150], [585, 425]));
    });

    // In WebKit the driver's right release arrives as a left one, and its
    // right button stays down for the rest of the WebDriver session (WebKit's bug
    // 213060): the later left presses here come with it held. Each test's
    // page is a WebDriver session of its own (webkit.mjs), so it goes no further.
    test('the right button opens the menu, whose presses never reach the program', async () => {
      await open();
      await tab.page.evaluate(() => {
        window.contextMenus = [];
        window.addEventListener('contextmenu', (event) => window.contextMenus.push(event.defaultPrevented));
      });
      await openMenu(tab);
      assert.deepEqual(await openMenus(tab), [MAIN_ENTRIES], 'the menu\'s entries, top to bottom');
      await chooseColour(tab, 'Green');
      await choose(tab, 'Square');
      assert.deepEqual(await mouseCalls(tab), [], 'a press on or for the menu reached the program');
      const contextMenus = await tab.page.evaluate(() => window.contextMenus);
      assert.ok(contextMenus.length > 0 && contextMenus.every((prevented) => prevented),
        `the browser's own menu was not kept from the canvas: ${JSON.stringify(contextMenus)}`);

      const shapes = [];
      await place(shapes, { kind: 'Square', colour: COLOURS.Green }, 120, 340);
      await expectPicture(shapes, 'a green square after choosing Green and Square');

      // A press elsewhere closes the menu, and is spent on that.
      await openMenu(tab);
      const before = await mouseCalls(tab);
      await clickAt(tab, 300, 200);
      assert.deepEqual(await openMenus(tab), [], 'a press elsewhere left the menu open');
      assert.deepEqual(await mouseCalls(tab), before, 'the press that closed the menu reached the program');
      await expectPicture(shapes, 'after a press that closed the menu');
    });

    test('the colour submenu, the kinds and the blank entry, each as on the desktop', async () => {
      await open();
      await openMenu(tab);
      const color = await tab.page.$('.glut-menu .glut-submenu-entry');
      const box = await color.boundingBox();
      await tab.page.mouse.move(box.x + 5, box.y + box.height / 2);
      await tab.page.mouse.move(box.x + 10, box.y + box.height / 2);
      await tab.page.waitForFunction(() => document.querySelectorAll('.glut-menu').length === 2);
      assert.deepEqual(await openMenus(tab), [MAIN_ENTRIES, COLOUR_ENTRIES], 'the menus\' entries');
      await clickAt(tab, 20, 460);  // closes both

      const shapes = [];
      const kinds = [['Triangle', 'Blue', 80, 80], ['Pentagon', 'White', 220, 80],
        ['Circle', 'Red', 360, 80], ['Line', 'Green', 80, 300]];
      for (const [kind, colour, x, y] of kinds) {
        await chooseColour(tab, colour);
        await choose(tab, kind);
        await choose(tab, '');  // the blank entry changes nothing
        await place(shapes, { kind, colour: COLOURS[colour], sides: 40, angle: lineAngle(0) }, x, y);
      }
      await expectPicture(shapes, 'a shape of each kind in its colour');

      await choose(tab, 'Erase');
      assert.equal(countLit(await grab(tab)), 0, 'Erase left something on the canvas');
      const next = [];
      await place(next, { kind: 'Line', colour: COLOURS.Green, angle: lineAngle(1) }, 400, 300);
      await expectPicture(next, 'the first shape after Erase');
    });

    test('"I" and "i" make circles smoother and coarser, with Shift or Caps Lock', async (t) => {
      await open();
      await choose(tab, 'Pentagon');
      await clickAt(tab, 100, 100);
      await choose(tab, 'Circle');
      await clickAt(tab, 300, 100);
      // A circle of five sides is the pentagon, 200 pixels to the right.
      const isPentagon = async () => {
        const picture = await grab(tab);
        for (let y = 40; y < 160; y++) {
          for (let x = 40; x < 160; x++) {
            if (at(picture, x, y) !== at(picture, x + 200, y)) return false;
          }
        }
        return true;
      };
      assert.equal(await isPentagon(), false, 'a circle of 40 sides looks like a pentagon');
      await type(tab, 'iiiiiii');  // 40 to 5
      assert.equal(await isPentagon(), true, 'seven presses of "i" did not give 5 sides');
      await type(tab, 'i');
      assert.equal(await isPentagon(), true, 'the eighth "i" went below 5 sides');
      const five = await grab(tab);

      await type(tab, 'I');  // with Shift: 10 sides
      assert.equal(await isPentagon(), false, 'Shift+I did not make the circle smoother');
      const ten = await grab(tab);
      await type(tab, 'i');
      assert.ok(samePixels(await grab(tab), five), '"i" after Shift+I did not give 5 sides again');
      // "I" as Caps Lock types it, without Shift, where the driver can; elsewhere Shift+I only.
      const capsLock = browser.can.capitalWithoutShift;
      if (capsLock) {
        await type(tab, 'I', { capsLock });
        assert.ok(samePixels(await grab(tab), ten), '"I" typed with Caps Lock differs from Shift+I');
      } else {
        t.diagnostic(`"I" with Caps Lock not tried: ${missing(browser.record, 'capitalWithoutShift')}`);
        await type(tab, 'I');
      }

      await type(tab, 'IIIIIIIIIII', { capsLock });  // 60 at most
      const smoothest = await grab(tab);
      await type(tab, 'I');
      assert.ok(samePixels(await grab(tab), smoothest), 'a circle went past 60 sides');
      assert.deepEqual(pictureProblems(smoothest, [
        { kind: 'Pentagon', colour: COLOURS.Red, x: 100, y: HEIGHT - 100 },
        { kind: 'Circle', colour: COLOURS.Red, x: 300, y: HEIGHT - 100, sides: 60 }]), []);
    });

    test('resizing from the corner keeps the picture anchored at the lower left, unscaled', async () => {
      await open();
      await choose(tab, 'Square');
      await clickAt(tab, 80, 70);    // near the top
      await choose(tab, 'Line');
      await clickAt(tab, 300, 420);  // near the bottom
      const before = await grab(tab);
      assert.ok(countLit(before) > 0);

      const calls = await mouseCalls(tab);
      await resize(tab, 800, 600);
      assert.deepEqual(await mouseCalls(tab), calls, 'dragging the corner reached the program');
      const larger = await grab(tab);
      assert.deepEqual([larger.width, larger.height], [800, 600]);
      assert.ok(samePixels(lowerLeft(larger, WIDTH, HEIGHT), before),
        `the picture moved or was scaled: ${await save(larger, path.join(OUTPUT_FOLDER, `${name}-resized.png`))}`);
      assert.equal(countLit(larger), countLit(before), 'the new area is not empty');

      // After the resize a click still lands under the pointer.
      const shapes = [
        { kind: 'Square', colour: COLOURS.Red, x: 80, y: HEIGHT - 70 },
        { kind: 'Line', colour: COLOURS.Red, x: 300, y: HEIGHT - 420, angle: lineAngle(0) }];
      await place(shapes, { kind: 'Line', colour: COLOURS.Red, angle: lineAngle(1) }, 700, 100);
      await expectPicture(shapes, 'a click after a resize to 800x600');

      await resize(tab, 500, 300);
      const smaller = await grab(tab);
      assert.deepEqual([smaller.width, smaller.height], [500, 300]);
      await expectPicture([shapes[1]], 'after a resize to 500x300');
    });

    // The corner that resizes must look like it: each browser draws its own
    // handle there, WebKit only on a box that is not positioned (page.css).
    test('the frame\'s lower-right corner shows a handle to drag, and none once the program has ended; the help speaks of it while it resizes', async () => {
      await open();
      const cornerHelp = () => tab.page.evaluate(() => getComputedStyle(document.getElementById('corner-help')).display !== 'none');
      assert.equal(await cornerHelp(), true, 'the help does not say that the corner resizes the picture');
      const corner = async () => {
        const clip = await tab.page.evaluate(() => {
          const frame = document.getElementById('frame').getBoundingClientRect();
          return { x: frame.right - 14, y: frame.bottom - 14, width: 14, height: 14 };
        });
        return screenshot(tab, clip);
      };
      const strip = 0xaaaaaa;  // the frame's colour (page.css)
      const drawn = (picture) => picture.pixels.filter((pixel) => pixel !== strip).length;
      const live = await corner();
      assert.ok(drawn(live) >= 6, `no handle in the corner: ${await save(live, path.join(OUTPUT_FOLDER, `${name}-corner.png`))}`);
      await choose(tab, 'Quit');
      await tab.page.waitForFunction(() => !document.getElementById('ended').hidden, { timeout: 10000 });
      const ended = await corner();
      assert.equal(drawn(ended), 0,
        `a handle in the ended program's corner: ${await save(ended, path.join(OUTPUT_FOLDER, `${name}-corner-ended.png`))}`);
      assert.equal(await cornerHelp(), false, 'the help still sends people to the ended program\'s corner');
    });

    // What Safari on an iPhone asks of a page that takes long presses and is
    // kept on the home screen, as far as this engine reports it: the
    // window's long press selects nothing and opens no callout, and the page
    // keeps out of the safe areas of a screen it covers to the edges (none
    // here, so the margins are as before).
    test('the window selects no text and opens no callout; the page covers the screen and keeps to its safe areas', async (t) => {
      await open();
      const reported = await tab.page.evaluate(() => {
        const style = (id) => getComputedStyle(document.getElementById(id));
        return {
          viewport: document.querySelector('meta[name=viewport]').content,
          userSelect: style('canvas').userSelect || style('canvas').webkitUserSelect,
          callout: CSS.supports('-webkit-touch-callout', 'none') ? style('canvas').webkitTouchCallout : null,
          safeAreas: CSS.supports('padding-top', 'env(safe-area-inset-top)'),
          margins: ['Top', 'Right', 'Bottom', 'Left'].map((side) => getComputedStyle(document.body)[`margin${side}`]),
          frameRoom: style('frame').maxHeight,
        };
      });
      t.diagnostic(`${name}: -webkit-touch-callout ${reported.callout === null ? 'not supported' : reported.callout}`);
      assert.match(reported.viewport, /(^|,\s*)viewport-fit=cover(,|$)/);
      assert.equal(reported.userSelect, 'none');
      if (reported.callout !== null) assert.equal(reported.callout, 'none');
      assert.equal(reported.safeAreas, true, 'the safe areas (env()) are unknown to this browser');
      assert.deepEqual(reported.margins, ['8px', '8px', '8px', '8px']);
      assert.equal(reported.frameRoom, `${DESKTOP_VIEWPORT.height - 62}px`, 'the frame\'s room is not the screen\'s less 62 px');
    });

    test('"Quit" ends the program with status 0; the page says so and takes no more input', async () => {
      await open();
      await choose(tab, 'Circle');
      await clickAt(tab, 200, 200);
      const last = await grab(tab);
      await choose(tab, 'Quit');
      await tab.page.waitForFunction(() => !document.getElementById('ended').hidden, { timeout: 10000 })
        .catch(() => assert.fail('the page did not say that glsketch has ended: the program still runs'));
      assert.match(await tab.page.$eval('#ended', (e) => e.textContent), /glsketch has ended \(exit status 0\)/);
      const calls = (await mouseCalls(tab)).length;
      // Input that a running program would answer: a click, keys that change the circle.
      await clickAt(tab, 400, 300);
      await type(tab, 'iiI');
      await tab.page.keyboard.press('i');
      await nextFrames(tab);
      assert.equal((await mouseCalls(tab)).length, calls, 'a click reached the ended program');
      assert.ok(samePixels(await grab(tab), last), 'the ended program still draws');
      await clickAt(tab, 600, 20, 'right');
      assert.deepEqual(await openMenus(tab), [], 'the ended program\'s menu opened');

      // "Start again" starts a new program.
      await Promise.all([tab.page.waitForNavigation(), tab.page.click('#restart')]);
      await waitForStart(tab);
      assert.equal(countLit(await grab(tab)), 0, 'the new program does not start black');
      const shapes = [];
      await place(shapes, { kind: 'Line', colour: COLOURS.Red, angle: lineAngle(0) }, 100, 100);
      await expectPicture(shapes, 'a click after starting again');
    });

    test('the page works opened from the disk (file://), with no server', async () => {
      await open(pathToFileURL(path.join(PAGE_FOLDER, 'index.html')).href);
      assert.equal(await tab.page.evaluate(() => document.querySelector('title').textContent), TITLE);
      await chooseColour(tab, 'Blue');
      await choose(tab, 'Triangle');
      const shapes = [];
      await place(shapes, { kind: 'Triangle', colour: COLOURS.Blue }, 320, 300);
      await expectPicture(shapes, 'a blue triangle, from file://');
    });
  });
}
