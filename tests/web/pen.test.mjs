// glsketch's page with a pen, as on a tablet: its tip taps and holds as a
// finger does, its barrel button is the right button, and its hovering moves
// the keyboard pointer's start as the mouse does; a palm or a finger beside
// the pen spoils its stroke. Each runs where the browser's driver sends a pen
// as a pen, and says why not elsewhere.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { BROWSERS, browserForTests, expectPicture as expectShown, missing, tabPerTest } from './browsers.mjs';
import {
  COLOURS, COLOUR_ENTRIES, MAIN_ENTRIES, callRows as calls, canvasBox, clickCalls, lineAngle, menuBoxes,
  nextFrames, openMenus, penOver, penTap, phone, press, touchDown,
} from './tab.mjs';

const TABLET = phone(768, 1024);

for (const name of Object.keys(BROWSERS)) {
  describe(`${name} with a pen`, () => {
    const record = BROWSERS[name];
    const tabs = tabPerTest(browserForTests(name));
    let tab = null;

    const expectPicture = (shapes, what) => expectShown(tab, shapes, what, `${name}-pen`);

    // Opens the page as a tablet shows it; resolves to a pen over it.
    async function openWithPen() {
      tab = await tabs.open(TABLET);
      return penOver(tab);
    }
    const skip = missing(record, 'pen');

    // Lands the pen on a menu entry's middle and lifts it there.
    async function penTapEntry(level, label) {
      const [box] = (await menuBoxes(tab))[level].entries.filter((entry) => entry.label === label);
      const canvas = await canvasBox(tab);
      await penTap(tab, (box.left + box.right) / 2 - canvas.x, (box.top + box.bottom) / 2 - canvas.y);
    }

    test('a pen tap is a left click where the pen landed; a pen that slides away places nothing', { skip }, async () => {
      const pen = await openWithPen();
      const { height } = await canvasBox(tab);
      await penTap(tab, 100, 120);
      // Landed, then moved a little before lifting: the click is where it landed.
      await pen.move(300, 200);
      await pen.down();
      await pen.move(303, 204);
      await pen.up();
      // Slid away: nothing.
      await pen.move(400, 300);
      await pen.down();
      for (const x of [410, 425, 440]) await pen.move(x, 300);
      await pen.up();
      await nextFrames(tab);
      assert.deepEqual(await openMenus(tab), []);
      assert.deepEqual(await calls(tab), clickCalls([100, 120], [300, 200]));
      await expectPicture([
        { kind: 'Line', colour: COLOURS.Red, angle: lineAngle(0), x: 100, y: height - 120 },
        { kind: 'Line', colour: COLOURS.Red, angle: lineAngle(1), x: 300, y: height - 200 }],
      'pen taps where the pen landed');
    });

    test('a pen held opens the menu and places nothing; taps choose from it; the barrel button opens it too', { skip }, async () => {
      const pen = await openWithPen();
      const box = await canvasBox(tab);
      await pen.move(300, 60);
      await pen.down();
      await tab.page.waitForSelector('.glut-menu', { timeout: 20000 });
      await pen.up();
      await nextFrames(tab);
      assert.deepEqual(await openMenus(tab), [MAIN_ENTRIES], 'the held pen opened no menu, or chose from it');
      const [menu] = await menuBoxes(tab);
      assert.deepEqual([menu.left, menu.top], [box.x + 300, box.y + 60], 'the menu is not at the pen');
      await penTapEntry(0, 'Color');
      assert.deepEqual(await openMenus(tab), [MAIN_ENTRIES, COLOUR_ENTRIES], 'a pen tap on "Color" opened no submenu');
      await penTapEntry(1, 'Green');
      assert.deepEqual(await openMenus(tab), [], 'a pen tap on "Green" left the menu open');

      // The barrel button, pressed with the tip on the window.
      await pen.move(40, 50);
      await pen.down('right');
      await pen.up('right');
      await nextFrames(tab);
      assert.deepEqual(await openMenus(tab), [MAIN_ENTRIES], 'the barrel button opened no menu');
      await penTapEntry(0, 'Square');
      await penTap(tab, 150, 300);
      assert.deepEqual(await calls(tab), clickCalls([150, 300]), 'a press for the menu reached the program');
      await expectPicture([{ kind: 'Square', colour: COLOURS.Green, x: 150, y: box.height - 300 }],
        'a green square chosen with the pen');
    });

    test('where the pen last hovered, the keyboard pointer starts', { skip }, async () => {
      const pen = await openWithPen();
      await pen.move(100, 50);
      await pen.move(101, 52);
      await press(tab, 'Tab');
      await press(tab, ' ');
      assert.deepEqual(await calls(tab), clickCalls([101, 52]));
    });

    if (record.can.pen && record.can.touch) {
      test('a palm on the screen while the pen is down, or the pen while a finger is, places nothing', async () => {
        const pen = await openWithPen();
        await pen.move(200, 200);
        await pen.down();
        const palm = await touchDown(tab, 500, 400);
        await palm.end();
        await pen.up();
        const finger = await touchDown(tab, 100, 100);
        await pen.move(300, 300);
        await pen.down();
        await pen.up();
        await finger.end();
        await nextFrames(tab);
        assert.deepEqual(await calls(tab), [], 'a stroke with a palm or finger beside it reached the program');
        await penTap(tab, 250, 250);
        assert.deepEqual(await calls(tab), clickCalls([250, 250]), 'a pen tap after them did not');
      });
    }
  });
}
