// glsketch's page by touch, as on a phone of 390x844, and turned: taps,
// drifts, second fingers and cancelled touches, long presses and the menu
// near the screen's edges; where the browser emulates a phone wholly (a
// coarse pointer, pixel ratios 2 and 3, touch scrolling), what that adds.
// Each test checks what reached the program's mouse callback and the picture
// the browser shows.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { BROWSERS, OUTPUT_FOLDER, browserForTests, expectPicture as expectShown, missing, tabPerTest } from './browsers.mjs';
import {
  BLACK, COLOURS, COLOUR_ENTRIES, MAIN_ENTRIES, callRows as calls, canvasBox, cancelTouch, chooseByTouch, clickCalls,
  countLit, grab, lineAngle, longPress, lowerLeft, menuBoxes, nextFrames, openMenus, pastALongPress,
  phone, pictureProblems, samePixels, save, screenshot, tap, tapEntry, touchDown,
} from './tab.mjs';

const PORTRAIT = phone(390, 844);
const TURNED = phone(844, 390);

for (const name of Object.keys(BROWSERS)) {
  describe(`${name} by touch`, { skip: missing(BROWSERS[name], 'touch') }, () => {
    const browser = browserForTests(name);
    const tabs = tabPerTest(browser);
    let tab = null;

    async function open(viewport = PORTRAIT) {
      tab = await tabs.open(viewport);
      return tab;
    }

    const expectPicture = (shapes, what) => expectShown(tab, shapes, what, `${name}-touch`);

    const line = async (shapes, x, y) => {
      const { height } = await canvasBox(tab);
      shapes.push({ kind: 'Line', colour: COLOURS.Red, angle: lineAngle(shapes.length), x, y: height - y });
    };

    // Taps at each window point: the red lines they place.
    const tapLines = async (points) => {
      const shapes = [];
      for (const [x, y] of points) {
        await tap(tab, x, y);
        await line(shapes, x, y);
      }
      return shapes;
    };

    test('a tap is a left click where the finger landed; a drift, a second finger or a cancel place nothing', async () => {
      await open();
      const shapes = await tapLines([[60, 60], [300, 400]]);
      // A finger that drifts a little before it lifts taps where it landed.
      const drifting = await touchDown(tab, 150, 200);
      await drifting.move(154, 203);
      await drifting.end();
      await nextFrames(tab);
      await line(shapes, 150, 200);
      assert.deepEqual(await calls(tab), clickCalls([60, 60], [300, 400], [150, 200]));

      // None of these is a tap.
      const away = await touchDown(tab, 200, 100);
      await away.move(200, 160);
      await away.end();
      const first = await touchDown(tab, 100, 300);
      const second = await touchDown(tab, 250, 300);
      await second.end();
      await first.end();
      if (browser.can.cancelTouch) {
        const box = await canvasBox(tab);
        await cancelTouch(tab, box.x + 80, box.y + 150);
      }
      await nextFrames(tab);
      assert.deepEqual(await calls(tab), clickCalls([60, 60], [300, 400], [150, 200]),
        'a drifting finger, two fingers or a cancelled touch reached the program');
      await expectPicture(shapes, 'taps where the fingers landed');
      // After all that, a tap is a tap again.
      await tap(tab, 250, 150);
      assert.deepEqual(await calls(tab), clickCalls([60, 60], [300, 400], [150, 200], [250, 150]),
        'a tap after a drifting finger, two fingers or a cancelled touch did not reach the program');
    });

    test('a long press opens the menu at the finger; taps choose, "Color" opens its submenu, a tap outside closes', async () => {
      await open();
      await tab.page.evaluate(() => {
        window.contextMenus = [];
        window.addEventListener('contextmenu', (event) => window.contextMenus.push(event.defaultPrevented));
      });
      await longPress(tab, 40, 50);
      assert.deepEqual(await openMenus(tab), [MAIN_ENTRIES]);
      const [menu] = await menuBoxes(tab);
      const box = await canvasBox(tab);
      assert.deepEqual([menu.left, menu.top], [box.x + 40, box.y + 50], 'the menu is not at the finger');
      assert.deepEqual(await calls(tab), [], 'the long press reached the program');

      await tapEntry(tab, 0, 'Color');
      assert.deepEqual(await openMenus(tab), [MAIN_ENTRIES, COLOUR_ENTRIES], 'a tap on "Color" did not open its submenu');
      await tapEntry(tab, 1, 'Green');
      assert.deepEqual(await openMenus(tab), []);
      await chooseByTouch(tab, 'Square');
      await tap(tab, 120, 300);
      const shapes = [{ kind: 'Square', colour: COLOURS.Green, x: 120, y: box.height - 300 }];

      // A tap outside an open menu closes it, and places nothing.
      await longPress(tab, 200, 100);
      await tap(tab, 30, 440);
      assert.deepEqual(await openMenus(tab), [], 'a tap outside left the menu open');
      assert.deepEqual(await calls(tab), clickCalls([120, 300]), 'a tap for the menu reached the program');
      const contextMenus = await tab.page.evaluate(() => window.contextMenus);
      assert.ok(contextMenus.every((prevented) => prevented), 'the browser\'s own menu was not kept from the canvas');
      assert.equal(await tab.page.evaluate(() => String(getSelection())), '', 'touch selected text');
      await expectPicture(shapes, 'a green square chosen by touch');
    });

    test('the page fits a phone\'s screen, upright and turned, and the window takes the room there is', async () => {
      await open();
      const screens = [[320, 568], [390, 844], [430, 932], [844, 390], [568, 320], [1024, 768]];
      for (const [width, height] of screens) {
        await tab.page.setViewport(width === 1024 ? { width, height, deviceScaleFactor: 1 } : phone(width, height));
        await tab.page.waitForFunction(() => {
          const canvas = document.getElementById('canvas');
          const frame = canvas.parentElement.getBoundingClientRect();
          return canvas.width === Math.round(canvas.getBoundingClientRect().width) &&
            frame.right <= document.documentElement.clientWidth && frame.bottom <= document.documentElement.clientHeight;
        }, { timeout: 20000 }).catch(() => {});
        await nextFrames(tab);
        const seen = await tab.page.evaluate(() => {
          const canvas = document.getElementById('canvas');
          const shown = canvas.getBoundingClientRect();
          const frame = canvas.parentElement.getBoundingClientRect();
          const root = document.documentElement;
          return { width: canvas.width, height: canvas.height, shown: [shown.width, shown.height],
            frame: { left: frame.left, top: frame.top, right: frame.right, bottom: frame.bottom },
            viewport: [root.clientWidth, root.clientHeight], scrollWidth: root.scrollWidth,
            scale: visualViewport.scale,
            // Whether the corner resizes the window, and whether the help says so.
            corner: [getComputedStyle(canvas.parentElement).resize !== 'none',
              getComputedStyle(document.getElementById('corner-help')).display !== 'none'] };
        });
        const what = `at ${width}x${height}: ${JSON.stringify(seen)}`;
        assert.equal(seen.scale, 1, `the browser zoomed ${what}`);
        assert.equal(seen.corner[1], seen.corner[0], `the help ${seen.corner[1] ? 'sends' : 'does not send'} ` +
          `people to the corner, which ${seen.corner[0] ? 'resizes' : 'does not resize'} the window ${what}`);
        assert.ok(seen.scrollWidth <= seen.viewport[0], `the page scrolls sideways ${what}`);
        assert.deepEqual(seen.shown, [seen.width, seen.height], `a picture pixel is not a CSS pixel ${what}`);
        assert.ok(seen.frame.left >= 0 && seen.frame.top >= 0 && seen.frame.right <= seen.viewport[0] &&
          seen.frame.bottom <= seen.viewport[1], `the window is not wholly on the screen ${what}`);
        // 640x480 where there is room; else as wide or as high as the screen leaves.
        const margin = 8;
        assert.ok(seen.width === 640 || seen.viewport[0] - seen.frame.right <= margin, `the window is narrower than the room ${what}`);
        assert.ok(seen.height === 480 || seen.viewport[1] - seen.frame.bottom <= margin, `the window is lower than the room ${what}`);
        if (width >= 656 && height >= 600) assert.deepEqual([seen.width, seen.height], [640, 480], what);
      }
    });

    test('turning the phone reshapes the window, the shapes keeping their distance from the lower-left corner, and closes the menu', async () => {
      await open();
      const shapes = await tapLines([[60, 420], [250, 300]]);
      const upright = await expectPicture(shapes, 'upright');
      // A menu open as the phone turns closes, choosing nothing.
      await longPress(tab, 10, 10);
      await tab.page.setViewport(TURNED);
      await tab.page.waitForFunction(() => document.getElementById('canvas').width > 390, { timeout: 20000 });
      await nextFrames(tab);
      assert.deepEqual(await openMenus(tab), [], 'the menu stayed open as the phone turned');
      const turned = await grab(tab);
      const width = Math.min(upright.width, turned.width);
      const height = Math.min(upright.height, turned.height);
      assert.ok(turned.height < upright.height, 'the turned window is not lower');
      assert.ok(samePixels(lowerLeft(turned, width, height), lowerLeft(upright, width, height)),
        `the shapes moved: ${await save(turned, path.join(OUTPUT_FOLDER, `${name}-touch-turned.png`))}`);
      assert.equal(countLit(turned), countLit(upright), 'a shape was cut or drawn twice');
      // A tap after turning lands under the finger: the program knows the new size.
      await tap(tab, 600, 100);
      const moved = shapes.map((shape) => ({ ...shape }));
      await line(moved, 600, 100);
      await expectPicture(moved, 'a tap after turning');
    });

    test('a long press or a tap across a resize places nothing and opens no menu', async () => {
      await open();
      const finger = await touchDown(tab, 100, 100);
      await tab.page.setViewport(TURNED);
      await tab.page.waitForFunction(() => document.getElementById('canvas').width > 390, { timeout: 20000 });
      await pastALongPress();
      assert.deepEqual(await openMenus(tab), [], 'a long press across a resize opened the menu');
      await finger.end();
      const quick = await touchDown(tab, 200, 100);
      await tab.page.setViewport(PORTRAIT);
      await tab.page.waitForFunction(() => document.getElementById('canvas').width < 390, { timeout: 20000 });
      await quick.end();
      await nextFrames(tab);
      assert.deepEqual(await calls(tab), [], 'a touch across a resize reached the program');
      assert.equal(countLit(await grab(tab)), 0);
      // Touch works again after that.
      await tap(tab, 100, 100);
      assert.deepEqual(await calls(tab), clickCalls([100, 100]));
    });

    test('the menu opens wholly on the screen, near its edges too', async () => {
      await open();
      const { width, height } = await canvasBox(tab);
      const coarse = await tab.page.evaluate(() => matchMedia('(any-pointer: coarse)').matches);
      assert.equal(coarse, browser.can.emulatesPhone, 'a coarse pointer exactly where the browser emulates a phone');
      for (const [x, y] of [[width - 2, 4], [4, height - 2], [width - 2, height - 2]]) {
        await longPress(tab, x, y);
        await tapEntry(tab, 0, 'Color');
        const menus = await menuBoxes(tab);
        const viewport = await tab.page.evaluate(() => [document.documentElement.clientWidth, document.documentElement.clientHeight]);
        assert.equal(menus.length, 2);
        for (const menu of menus) {
          assert.ok(menu.left >= 0 && menu.top >= 0 && menu.right <= viewport[0] && menu.bottom <= viewport[1],
            `a menu opened at (${x}, ${y}) leaves the ${viewport} screen: ${JSON.stringify(menu)}`);
          for (const entry of menu.entries) {
            if (coarse) assert.ok(entry.bottom - entry.top >= 44, `"${entry.label}" is less than 44 px tall`);
          }
        }
        assert.ok(menus[1].left >= menus[0].right || menus[1].right <= menus[0].left, 'the submenu covers its menu');
        await tap(tab, width / 2, 2);  // outside the menus
        assert.deepEqual(await openMenus(tab), []);
      }
      assert.deepEqual(await calls(tab), []);
    });

    if (browser.can.emulatesPhone) {
      test('on dense screens each picture pixel is a block of whole device pixels, unblended', async () => {
        for (const ratio of [2, 3]) {
          await open(phone(390, 844, ratio));
          await tap(tab, 100, 120);
          await chooseByTouch(tab, 'Circle');
          await tap(tab, 200, 300);
          const box = await canvasBox(tab);
          const shown = await screenshot(tab, { x: box.x, y: box.y, width: box.width, height: box.height });
          assert.deepEqual([shown.width, shown.height], [box.width * ratio, box.height * ratio]);
          let blended = 0;
          let unevenBlocks = 0;
          const picture = { width: box.width, height: box.height, pixels: new Uint32Array(box.width * box.height) };
          for (let y = 0; y < box.height; y++) {
            for (let x = 0; x < box.width; x++) {
              const pixel = shown.pixels[y * ratio * shown.width + x * ratio];
              picture.pixels[y * box.width + x] = pixel;
              if (pixel !== BLACK && pixel !== COLOURS.Red) blended += 1;
              let even = true;
              for (let dy = 0; dy < ratio; dy++) {
                for (let dx = 0; dx < ratio; dx++) {
                  if (shown.pixels[(y * ratio + dy) * shown.width + x * ratio + dx] !== pixel) even = false;
                }
              }
              if (!even) unevenBlocks += 1;
            }
          }
          const file = await save(shown, path.join(OUTPUT_FOLDER, `${name}-touch-ratio-${ratio}.png`));
          assert.equal(blended, 0, `at ratio ${ratio}, ${blended} pixels have blended colours: ${file}`);
          assert.equal(unevenBlocks, 0, `at ratio ${ratio}, ${unevenBlocks} picture pixels are no even block: ${file}`);
          const problems = pictureProblems(picture, [
            { kind: 'Line', colour: COLOURS.Red, angle: lineAngle(0), x: 100, y: box.height - 120 },
            { kind: 'Circle', colour: COLOURS.Red, sides: 40, x: 200, y: box.height - 300 }]);
          assert.deepEqual(problems, [], `at ratio ${ratio}: ${file}`);
          await tabs.close();
        }
      });

      test('on a low screen the menu scrolls by touch, and its last entry is reached', async () => {
        await open(phone(568, 300));
        await longPress(tab, 10, 10);
        const [menu] = await menuBoxes(tab);
        const quit = menu.entries.at(-1);
        assert.ok(menu.bottom <= 300 && quit.bottom > menu.bottom, `the menu fits without scrolling: ${JSON.stringify(menu)}`);
        const [x, y] = [menu.left + 20, menu.bottom - 30];  // on the page
        const finger = await tab.page.touchscreen.touchStart(x, y);
        for (let step = 1; step <= 6; step++) await finger.move(x, y - 25 * step);
        await finger.end();
        await nextFrames(tab);
        assert.deepEqual(await openMenus(tab), [MAIN_ENTRIES], 'scrolling the menu chose from it or closed it');
        await tapEntry(tab, 0, 'Quit');
        await tab.page.waitForFunction(() => !document.getElementById('ended').hidden, { timeout: 20000 });
        assert.deepEqual(await calls(tab), []);
      });

      test('touches on the window never scroll the page; elsewhere they do', async () => {
        await open(TURNED);
        const swipe = async (x, y) => {
          const finger = await touchDown(tab, x, y);
          for (let step = 1; step <= 6; step++) await finger.move(x, y - 30 * step);
          await finger.end();
          await nextFrames(tab);
          return tab.page.evaluate(() => scrollY);
        };
        const { height } = await canvasBox(tab);
        assert.equal(await swipe(300, height - 10), 0, 'a swipe on the window scrolled the page');
        const help = await tab.page.$eval('#help', (element) => element.getBoundingClientRect().top);
        const box = await canvasBox(tab);
        assert.ok(await swipe(300, help - box.y + 5) > 0, 'a swipe on the help text did not scroll: the check above proves nothing');
        assert.deepEqual(await calls(tab), []);
      });
    }
  });
}
