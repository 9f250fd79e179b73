// The README's picture of the page on a phone, docs/glsketch-phone.png:
// Chromium as a 390x844 phone, a shape of each kind placed by taps, and the
// menu opened by a long press. The
// test draws it again and fails when the committed picture no longer matches,
// pixel for pixel: the same page draws the same pixels every time.
//
// scripts/readme_phone_picture.sh writes a new picture instead: it runs this
// test with GLSKETCH_WRITE_README_PICTURE=1.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { OUTPUT_FOLDER, browserForTests, tabPerTest } from './browsers.mjs';
import {
  COLOURS, canvasBox, chooseByTouch, fromPng, grab, lineAngle, longPress, phone,
  pictureProblems, samePixels, save, screenshot, tap,
} from './tab.mjs';

const PICTURE = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../docs/glsketch-phone.png');

describe('the README\'s phone picture', () => {
  const tabs = tabPerTest(browserForTests('chromium'));

  test('shows what the page draws on a phone', async () => {
    const tab = await tabs.open(phone(390, 844));
    const { height } = await canvasBox(tab);
    // Each kind in a colour, left of where the menu opens.
    const shapes = [];
    const placed = [['Line', 'Red', 60, 120], ['Triangle', 'Green', 180, 120], ['Square', 'Blue', 60, 240],
      ['Pentagon', 'White', 180, 240], ['Circle', 'Red', 120, 370]];
    for (const [kind, colour, x, y] of placed) {
      await chooseByTouch(tab, colour);
      await chooseByTouch(tab, kind);
      await tap(tab, x, y);
      shapes.push({ kind, colour: COLOURS[colour], x, y: height - y, angle: lineAngle(0), sides: 40 });
    }
    assert.deepEqual(pictureProblems(await grab(tab), shapes), [], 'the shapes are not as placed');
    await longPress(tab, 300, 60);
    const drawn = await screenshot(tab);
    await tabs.close();

    if (process.env.GLSKETCH_WRITE_README_PICTURE === '1') {
      writeFileSync(PICTURE, readFileSync(await save(drawn, path.join(OUTPUT_FOLDER, 'readme-phone.png'))));
      return;
    }
    const committed = fromPng(readFileSync(PICTURE));
    const file = await save(drawn, path.join(OUTPUT_FOLDER, 'readme-phone-drawn.png'));
    assert.ok(samePixels(committed, drawn), `${PICTURE} no longer shows what the page draws (drawn: ${file}). ` +
      'If the change is meant, run scripts/readme_phone_picture.sh and commit the picture.');
  });
});
