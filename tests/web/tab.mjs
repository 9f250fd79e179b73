// One glsketch page in a browser tab, used as a person uses it: the pointer
// and the keys, the menu, the frame's corner, a finger and a pen, the page
// hidden; and what it shows, read back as a screenshot of the canvas. The
// same operations in every browser: what a driver does its own way is in
// WAYS, one entry per driver, and what it cannot do fails saying why in the
// browser's record's words (browsers.mjs). Start at openPage, then the
// operations' sections.
//
// Besides the picture, a tab records what reaches the program's mouse
// callback: the tab's console and uncaught errors, and every request the page
// makes. The mouse callback is watched where emscripten's GLUT looks it up on
// every press: getWasmTableEntry, a global of the page's script (Debian's
// emscripten 3.1.6).
import { PNG } from 'pngjs';

export const TITLE = 'OpenGL Sample  -- Quenlow';
export const WIDTH = 640;
export const HEIGHT = 480;
export const MAIN_ENTRIES = ['Color', 'Line', 'Triangle', 'Square', 'Pentagon', 'Circle', 'Erase', '', 'Quit'];
export const COLOUR_ENTRIES = ['Red', 'Green', 'Blue', 'White'];
export const COLOURS = { Red: 0xff0000, Green: 0x00ff00, Blue: 0x0000ff, White: 0xffffff };
export const BLACK = 0x000000;

export const BOUND = 20000;  // for anything the page does; generous for a loaded machine

// The desktop's viewport, and a phone's as puppeteer emulates it (Firefox
// takes only its size and ratio).
export const DESKTOP_VIEWPORT = { width: 1024, height: 768, deviceScaleFactor: 1 };
export function phone(width, height, deviceScaleFactor = 1) {
  return { width, height, deviceScaleFactor, isMobile: true, hasTouch: true };
}

// First in a page, before the scripts that ask window.inFrame(): whether one
// of the page's animation frames is running its callbacks now (a change made
// there shows in that frame; one made outside goes to the next).
export function noteFrames() {
  const frame = window.requestAnimationFrame.bind(window);
  let running = false;
  window.requestAnimationFrame = (callback) => frame((time) => {
    running = true;
    try {
      callback(time);
    } finally {
      running = false;
    }
  });
  window.inFrame = () => running;
}

// Opens the page at url in a new tab of started's browser ({ browser,
// record }, as startBrowser and browserForTests give) and waits for
// glsketch's first frame. Resolves to the tab: { page, record, console,
// requests }.
export async function openPage(started, url, viewport = DESKTOP_VIEWPORT) {
  const page = await started.browser.newPage();
  await page.setViewport(viewport);
  const tab = { page, record: started.record, console: [], requests: [] };
  page.on('console', (message) => tab.console.push(`console.${message.type()}: ${message.text()}`));
  page.on('pageerror', (error) => tab.console.push(`uncaught: ${error.message ?? error}`));
  page.on('request', (request) => tab.requests.push(request.url()));
  await page.goto(url);
  await waitForStart(tab);
  return tab;
}

// glsketch has started when it has set its title and its callbacks, and drawn a frame.
export async function waitForProgram(tab) {
  await tab.page.waitForFunction(
    (title) => document.querySelector('title').textContent === title &&
      typeof GLUT !== 'undefined' && GLUT.mouseFunc !== null, { timeout: BOUND }, TITLE);
  await nextFrames(tab);
}

// The same, and then the program's mouse and keyboard callbacks watched.
export async function waitForStart(tab) {
  await waitForProgram(tab);
  // The program's mouse and keyboard callbacks, watched where GLUT calls them.
  await tab.page.evaluate(() => {
    const watch = (index, note) => {
      if (!index) return;
      const program = getWasmTableEntry(index);
      const watched = (...values) => {
        note(...values);
        return program(...values);
      };
      const entry = getWasmTableEntry;
      getWasmTableEntry = (i) => (i === index ? watched : entry(i));
    };
    window.mouseCalls = [];
    window.keyCalls = [];
    // As the program gets them: the page may pass a fraction of a pixel,
    // which WebAssembly's int cuts off.
    watch(GLUT.mouseFunc, (button, state, x, y) => window.mouseCalls.push({ button, state, x: x | 0, y: y | 0 }));
    watch(GLUT.keyboardFunc, (key) => window.keyCalls.push(key));
  });
}

// Two animation frames: a redisplay asked for by the input before has run.
export async function nextFrames(tab) {
  await tab.page.evaluate(() => new Promise((resolve) => {
    requestAnimationFrame(() => requestAnimationFrame(resolve));
  }));
}

// What reached the program's mouse callback since the start, in order:
// { button, state, x, y } with GLUT's numbers (state 0 press, 1 release).
export async function mouseCalls(tab) {
  return tab.page.evaluate(() => window.mouseCalls);
}

// The same as rows [button, state, x, y], and the rows that left clicks at
// these window points give: clickCalls([x, y], ...).
export async function callRows(tab) {
  return (await mouseCalls(tab)).map(({ button, state, x, y }) => [button, state, x, y]);
}
export function clickCalls(...points) {
  return points.flatMap(([x, y]) => [[0, 0, x, y], [0, 1, x, y]]);
}

// The canvas's place on the page.
export async function canvasBox(tab) {
  return tab.page.evaluate(() => {
    const box = document.getElementById('canvas').getBoundingClientRect();
    return { x: box.left, y: box.top, width: box.width, height: box.height };
  });
}

// Page point of a window point (x, y from the canvas's top-left corner).
async function pagePoint(tab, x, y) {
  const box = await canvasBox(tab);
  return { x: box.x + x, y: box.y + y };
}

export async function clickAt(tab, x, y, button = 'left') {
  const point = await pagePoint(tab, x, y);
  await tab.page.mouse.click(point.x, point.y, { button });
  await nextFrames(tab);
}

// Moves to the element's middle, in two steps so that it sees the pointer
// arrive, and clicks it.
async function clickElement(tab, element) {
  const box = await element.boundingBox();
  const x = box.x + box.width / 2;
  const y = box.y + box.height / 2;
  await tab.page.mouse.move(x - 2, y);
  await tab.page.mouse.move(x, y);
  await tab.page.mouse.down();
  await tab.page.mouse.up();
}

// The open menus' entries, level by level.
export async function openMenus(tab) {
  return tab.page.evaluate(() => [...document.querySelectorAll('.glut-menu')].map(
    (menu) => [...menu.querySelectorAll('.glut-menu-entry')].map((entry) => entry.textContent)));
}

// Right press and release near the window's top-right corner, clear of the
// shapes, whatever the window's size; waits for the menu.
export async function openMenu(tab, x = null, y = 10) {
  x ??= Math.max(10, (await canvasBox(tab)).width - 120);
  await clickAt(tab, x, y, 'right');
  await tab.page.waitForSelector('.glut-menu', { timeout: BOUND });
}

async function menuEntry(tab, level, label) {
  const menus = await tab.page.$$('.glut-menu');
  for (const entry of menus.length > level ? await menus[level].$$('.glut-menu-entry') : []) {
    if (await entry.evaluate((e) => e.textContent) === label) return entry;
  }
  throw new Error(`no entry "${label}" in menu ${level}; the open menus: ${JSON.stringify(await openMenus(tab))}`);
}

async function waitForMenusClosed(tab) {
  await tab.page.waitForFunction(() => document.querySelector('.glut-menu') === null, { timeout: BOUND });
  await nextFrames(tab);
}

// Chooses an entry of the main menu ("Line", ..., "Quit").
export async function choose(tab, label) {
  await openMenu(tab);
  await clickElement(tab, await menuEntry(tab, 0, label));
  await waitForMenusClosed(tab);
}

// Chooses a colour from the "Color" submenu, which opens on pointing at it.
export async function chooseColour(tab, label) {
  await openMenu(tab);
  const color = await menuEntry(tab, 0, 'Color');
  const box = await color.boundingBox();
  await tab.page.mouse.move(box.x + box.width / 2 - 2, box.y + box.height / 2);
  await tab.page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await tab.page.waitForFunction(() => document.querySelectorAll('.glut-menu').length === 2,
    { timeout: BOUND });
  await clickElement(tab, await menuEntry(tab, 1, label));
  await waitForMenusClosed(tab);
}

// Types each character: "I" with Shift held, or, with capsLock, "I" as Caps
// Lock types it (the key "I" without Shift); other characters as they are.
export async function type(tab, keys, { capsLock = false } = {}) {
  const keyboard = tab.page.keyboard;
  for (const key of keys) {
    if (key === 'I' && !capsLock) {
      await keyboard.down('Shift');
      await keyboard.press('I');
      await keyboard.up('Shift');
    } else {
      await keyboard.press(key);
    }
  }
  await nextFrames(tab);
}

// Drags the frame's lower-right corner, as a person resizes the picture,
// until the canvas has the size asked for.
export async function resize(tab, width, height) {
  const frame = await tab.page.evaluate(() => {
    const box = document.getElementById('frame').getBoundingClientRect();
    return { right: box.right, bottom: box.bottom };
  });
  const box = await canvasBox(tab);
  // The handle is in the corner of the frame's strip under the canvas.
  const from = { x: frame.right - 3, y: frame.bottom - 3 };
  const mouse = tab.page.mouse;
  await mouse.move(from.x, from.y);
  await mouse.down();
  await mouse.move(from.x + (width - box.width) / 2, from.y + (height - box.height) / 2, { steps: 4 });
  await mouse.move(from.x + width - box.width, from.y + height - box.height, { steps: 4 });
  await mouse.up();
  // The size shown: whether the picture has as many pixels is for the test to see.
  await tab.page.waitForFunction((w, h) => {
    const shown = document.getElementById('canvas').getBoundingClientRect();
    return shown.width === w && shown.height === h;
  }, { timeout: BOUND }, width, height);
  await nextFrames(tab);
}

// ---- Pictures ---------------------------------------------------------------

// What the page shows, as a picture: all of the viewport, or the page's
// rectangle clip. Never beyond the viewport: for that, Chromium lays the page
// out anew at a size of its own for each shot, and on a busy machine the page
// then sees its window pass through 1x1, which resizes the program's window.
export async function screenshot(tab, clip = undefined) {
  return fromPng(Buffer.from(await tab.page.screenshot({ type: 'png', captureBeyondViewport: false, clip })));
}

// The canvas as shown: { width, height, pixels: 0xRRGGBB row after row from the top }.
export async function grab(tab) {
  const canvas = await tab.page.$('#canvas');
  return fromPng(Buffer.from(await canvas.screenshot({ type: 'png', captureBeyondViewport: false })));
}

// A picture from a PNG's bytes.
export function fromPng(bytes) {
  const png = PNG.sync.read(bytes);
  const pixels = new Uint32Array(png.width * png.height);
  for (let i = 0; i < pixels.length; i++) {
    pixels[i] = (png.data[4 * i] << 16) | (png.data[4 * i + 1] << 8) | png.data[4 * i + 2];
  }
  return { width: png.width, height: png.height, pixels, png };
}

export function at(picture, x, y) {
  return picture.pixels[y * picture.width + x];
}

// Writes the picture to path as a PNG, for a failure's message.
export async function save(picture, path) {
  const { writeFile } = await import('node:fs/promises');
  await writeFile(path, PNG.sync.write(picture.png));
  return path;
}

export function countLit(picture) {
  return picture.pixels.reduce((lit, pixel) => lit + (pixel !== BLACK ? 1 : 0), 0);
}

// The first draws of the program's pseudo-random sequence, one per line
// placed since start-up: a line's angle is draw × 2π / 32768.
const LINE_DRAWS = [41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464];
export function lineAngle(lineNumber) {
  return (2 * LINE_DRAWS[lineNumber] * Math.PI) / 32768;
}

const RADIUS = 50;
const SIDES = { Triangle: 3, Square: 4, Pentagon: 5 };

// The outline's segments in canvas coordinates (y up) of a shape:
// { kind, colour, x, y (its centre, canvas coordinates), angle (lines), sides (circles) }.
// A polygon or circle of n sides has a corner at every multiple of 360/n degrees.
function segments(shape) {
  if (shape.kind === 'Line') {
    const dx = RADIUS * Math.cos(shape.angle);
    const dy = RADIUS * Math.sin(shape.angle);
    return [[shape.x - dx, shape.y - dy, shape.x + dx, shape.y + dy]];
  }
  const n = shape.kind === 'Circle' ? shape.sides : SIDES[shape.kind];
  const corners = [];
  for (let k = 0; k < n; k++) {
    const a = (2 * Math.PI * k) / n;
    corners.push([shape.x + RADIUS * Math.cos(a), shape.y + RADIUS * Math.sin(a)]);
  }
  return corners.map((c, k) => [...c, ...corners[(k + 1) % n]]);
}

function distance(px, py, [x1, y1, x2, y2]) {
  const dx = x2 - x1;
  const dy = y2 - y1;
  const t = Math.max(0, Math.min(1, ((px - x1) * dx + (py - y1) * dy) / (dx * dx + dy * dy)));
  return Math.hypot(px - (x1 + t * dx), py - (y1 + t * dy));
}

function describe(shape) {
  return `${shape.kind} ${shape.colour.toString(16).padStart(6, '0')} at (${shape.x}, ${shape.y})`;
}

// What is wrong with the picture, when it should show exactly these shapes on
// black, each outline one pixel wide in its colour: every lit pixel lies
// within rasterisation tolerance (a pixel's centre within 1.2 px) of an outline
// of its colour, and every outline is drawn along its whole length (a lit
// pixel of its colour within 1.5 px of each point of it, but for the two
// pixels at a line's ends). Empty when right.
export function pictureProblems(picture, shapes) {
  const problems = [];
  const outlines = shapes.map((shape) => ({ shape, segments: segments(shape) }));
  let stray = 0;
  let first = null;
  for (let row = 0; row < picture.height; row++) {
    for (let x = 0; x < picture.width; x++) {
      const pixel = at(picture, x, row);
      if (pixel === BLACK) continue;
      const cx = x + 0.5;
      const cy = picture.height - row - 0.5;
      const explained = outlines.some(({ shape, segments: s }) =>
        shape.colour === pixel && s.some((segment) => distance(cx, cy, segment) <= 1.2));
      if (!explained) {
        stray += 1;
        first ??= `(${x}, ${row} from the top) is ${pixel.toString(16).padStart(6, '0')}`;
      }
    }
  }
  if (stray > 0) problems.push(`${stray} lit pixels lie on no outline, the first ${first}`);
  for (const { shape, segments: s } of outlines) {
    let missing = 0;
    // GL may leave out the last pixel of a line segment; a closed outline's
    // corners are drawn by the next side.
    const ends = shape.kind === 'Line' ? 2 : 0;
    for (const [x1, y1, x2, y2] of s) {
      const steps = Math.ceil(Math.hypot(x2 - x1, y2 - y1));
      for (let i = ends; i <= steps - ends; i++) {
        const px = x1 + ((x2 - x1) * i) / steps;
        const py = y1 + ((y2 - y1) * i) / steps;
        if (!litNear(picture, px, py, shape.colour)) missing += 1;
      }
    }
    if (missing > 0) problems.push(`${describe(shape)}: ${missing} points of its outline are not drawn`);
  }
  return problems;
}

function litNear(picture, px, py, colour) {
  for (let x = Math.floor(px - 2); x <= Math.ceil(px + 2); x++) {
    for (let y = Math.floor(py - 2); y <= Math.ceil(py + 2); y++) {
      const row = picture.height - 1 - y;
      if (x < 0 || row < 0 || x >= picture.width || row >= picture.height) continue;
      if (Math.hypot(x + 0.5 - px, y + 0.5 - py) <= 1.5 && at(picture, x, row) === colour) return true;
    }
  }
  return false;
}

// How two pictures of the same scene differ: the pixels that differ, and of
// those the ones with no pixel of the same colour within one pixel (the eight
// around it) in the other picture. With leeway, a pixel also has its match
// where another shape's line, the same in both pictures, passes next to it
// (a line drawn a pixel off where shapes cross may go under the later
// shape, in one picture and not in the other), and on the picture's edge
// within two pixels, as its match may lie just outside (a line along the
// edge drawn a pixel off).
export function difference(a, b, { leeway = false } = {}) {
  if (a.width !== b.width || a.height !== b.height) {
    return { sizes: `${a.width}x${a.height} against ${b.width}x${b.height}`, differing: Infinity, unmatched: Infinity };
  }
  let differing = 0;
  let unmatched = 0;
  // Whether a pixel within reach of (x, y), in the pictures' bounds, passes test.
  const around = (x, y, reach, test) => {
    for (let ny = Math.max(0, y - reach); ny <= Math.min(a.height - 1, y + reach); ny++) {
      for (let nx = Math.max(0, x - reach); nx <= Math.min(a.width - 1, x + reach); nx++) {
        if (test(nx, ny)) return true;
      }
    }
    return false;
  };
  const near = (picture, x, y, colour, reach = 1) => around(x, y, reach, (nx, ny) => at(picture, nx, ny) === colour);
  // Another colour's pixel next to (x, y), lit alike in both pictures.
  const crossing = (x, y, colour) => around(x, y, 1, (nx, ny) => {
    const shared = at(a, nx, ny);
    return shared !== BLACK && shared !== colour && shared === at(b, nx, ny);
  });
  for (let y = 0; y < a.height; y++) {
    for (let x = 0; x < a.width; x++) {
      const pa = at(a, x, y);
      const pb = at(b, x, y);
      if (pa === pb) continue;
      differing += 1;
      // A lit pixel in either must have its colour next to it in the other.
      const edge = x === 0 || y === 0 || x === a.width - 1 || y === a.height - 1;
      const matched = (colour, other) => colour === BLACK || near(other, x, y, colour) ||
        (leeway && ((edge && near(other, x, y, colour, 2)) || crossing(x, y, colour)));
      if (!matched(pa, b) || !matched(pb, a)) unmatched += 1;
    }
  }
  return { differing, unmatched };
}

// The part of a picture from its lower-left corner, width by height.
export function lowerLeft(picture, width, height) {
  const pixels = new Uint32Array(width * height);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      pixels[y * width + x] = at(picture, x, picture.height - height + y);
    }
  }
  return { width, height, pixels };
}

// The picture moved down by one row: the top row black, the last row gone.
export function shiftedDown(picture) {
  const pixels = new Uint32Array(picture.pixels.length);
  pixels.set(picture.pixels.subarray(0, picture.pixels.length - picture.width), picture.width);
  return { width: picture.width, height: picture.height, pixels };
}

// Plays a scene (scene.txt) on the page; see there for its steps.
export async function playScene(tab, text) {
  for (const line of text.split('\n')) {
    const [step, ...words] = line.trim().split(/\s+/);
    if (step === '' || step.startsWith('#')) continue;
    if (step === 'colour') await chooseColour(tab, words[0]);
    else if (step === 'kind') await choose(tab, words[0]);
    else if (step === 'click') await clickAt(tab, Number(words[0]), Number(words[1]));
    else if (step === 'keys') await type(tab, words[0]);
    else if (step === 'size') await resize(tab, Number(words[0]), Number(words[1]));
    else throw new Error(`no such step in the scene: ${line}`);
  }
}

export function samePixels(a, b) {
  return a.width === b.width && a.height === b.height && a.pixels.every((pixel, i) => pixel === b.pixels[i]);
}

// ---- Touch --------------------------------------------------------------

// A finger put down at a window point; resolves to its handle ({ move(x, y)
// in window points, end() }).
export async function touchDown(tab, x, y) {
  const box = await canvasBox(tab);
  const handle = await tab.page.touchscreen.touchStart(box.x + x, box.y + y);
  return {
    move: (toX, toY) => handle.move(box.x + toX, box.y + toY),
    end: () => handle.end(),
  };
}

export async function tap(tab, x, y) {
  await (await touchDown(tab, x, y)).end();
  await nextFrames(tab);
}

// The page's long press, in ms. pastALongPress() waits well past one: what
// must not happen in it would have happened by then.
export const LONG_PRESS = 500;
export function pastALongPress() {
  return new Promise((resolve) => setTimeout(resolve, LONG_PRESS + 400));
}

// Holds a finger at a window point until a menu opens, then lifts it.
export async function longPress(tab, x, y) {
  const finger = await touchDown(tab, x, y);
  await tab.page.waitForSelector('.glut-menu', { timeout: BOUND });
  await finger.end();
  await nextFrames(tab);
}

// Taps a menu's entry in its middle; level 0 is the menu, 1 its submenu.
export async function tapEntry(tab, level, label) {
  const box = await (await menuEntry(tab, level, label)).boundingBox();
  await tab.page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
  await nextFrames(tab);
}

// Chooses by touch: a long press at a free spot, then taps ("Color" first
// for a colour).
export async function chooseByTouch(tab, label, { at = [10, 10] } = {}) {
  await longPress(tab, ...at);
  if (COLOUR_ENTRIES.includes(label)) {
    await tapEntry(tab, 0, 'Color');
    await tab.page.waitForFunction(() => document.querySelectorAll('.glut-menu').length === 2,
      { timeout: BOUND });
    await tapEntry(tab, 1, label);
  } else {
    await tapEntry(tab, 0, label);
  }
  await waitForMenusClosed(tab);
}

// The menus' boxes on the page, level by level, with their entries' boxes.
export async function menuBoxes(tab) {
  return tab.page.evaluate(() => [...document.querySelectorAll('.glut-menu')].map((menu) => {
    const box = ({ left, top, right, bottom }) => ({ left, top, right, bottom });
    return { ...box(menu.getBoundingClientRect()),
      entries: [...menu.querySelectorAll('[role=menuitem]')].map((entry) =>
        ({ label: entry.textContent, ...box(entry.getBoundingClientRect()) })) };
  }));
}

// ---- Keyboard -------------------------------------------------------------

// Presses a key, with modifiers held: press(tab, 'ArrowUp', ['Shift']).
export async function press(tab, key, modifiers = []) {
  const keyboard = tab.page.keyboard;
  for (const modifier of modifiers) await keyboard.down(modifier);
  await keyboard.press(key);
  for (const modifier of [...modifiers].reverse()) await keyboard.up(modifier);
  await nextFrames(tab);
}

// The label of the focused menu entry, or the focused element's id.
export async function focused(tab) {
  return tab.page.evaluate(() => {
    const element = document.activeElement;
    return element.getAttribute('role') === 'menuitem' ? element.textContent : element.id || element.tagName;
  });
}

// Closes the tab. Resolves to what went wrong besides the test's
// own checks: { console: messages, foreign: requests beyond the page's files }.
export async function closeTab(tab) {
  const origin = new URL(tab.page.url()).origin;
  await tab.page.close();
  const foreign = tab.requests.filter((url) =>
    origin === 'null' ? !url.startsWith('file:') : new URL(url).origin !== origin);
  return { console: tab.console, foreign };
}

// ---- A lost WebGL context ---------------------------------------------------

// The browser takes the canvas's WebGL context away, through the extension
// WEBGL_lose_context, as a phone does to a page in the background; resolves
// once the page has heard of it.
export async function loseContext(tab) {
  await tab.page.evaluate(() => {
    const canvas = document.getElementById('canvas');
    if (!window.contextEvents) {
      // The extension's object outlives the loss; the context gives none while lost.
      window.loseContextExtension = canvas.getContext('webgl').getExtension('WEBGL_lose_context');
      window.contextEvents = { webglcontextlost: 0, webglcontextrestored: 0 };
      for (const type of Object.keys(window.contextEvents)) {
        canvas.addEventListener(type, () => { window.contextEvents[type] += 1; });
      }
    }
    window.loseContextExtension.loseContext();
  });
  await tab.page.waitForFunction(() => window.contextEvents.webglcontextlost >
    window.contextEvents.webglcontextrestored, { timeout: BOUND });
}

// Asks the browser to give the context back; resolves once it has, and the
// page has drawn a frame since.
export async function restoreContext(tab) {
  await tab.page.evaluate(() => window.loseContextExtension.restoreContext());
  await tab.page.waitForFunction(() => window.contextEvents.webglcontextlost ===
    window.contextEvents.webglcontextrestored, { timeout: BOUND }).catch(() => {
    throw new Error(`the browser did not give the WebGL context back within ${BOUND / 1000} s ` +
      '(it does only for a page that asked for it, by preventDefault on webglcontextlost)');
  });
  await nextFrames(tab);
}

// What the page says over the picture about a lost context: '' when nothing.
export async function lostText(tab) {
  return tab.page.evaluate(() => {
    const lost = document.getElementById('lost');
    return lost.checkVisibility() ? lost.textContent : '';
  });
}

// ---- What each driver does its own way -------------------------------------

// Each driver's way of doing what puppeteer's Page does not do alike in the
// three browsers, or not at all: a tab operation below calls its browser's
// driver's way.
const WAYS = {
  cdp: {
    pen: cdpPen, cancelTouch: cdpCancelTouch,
    freeze: cdpFreeze, heapUsed: cdpHeapUsed, scriptsBesidePolicy: bypassPolicy, installability: cdpInstallability,
    watchBackForwardCache: cdpWatchBackForwardCache,
    accessibilityTree: (page) => page.accessibility.snapshot({ interestingOnly: false }),
  },
  bidi: { pen: bidiPen },
  // WebKit's tab (webkit.mjs) runs the tests' scripts beside the page's policy by itself.
  webdriver: { pen: webdriverPen, scriptsBesidePolicy: async () => {} },
};

// The ability of the browser's record (browsers.mjs) that each operation
// needs; one that needs none, every driver has a way for.
const NEEDS = {
  pen: 'penLanding', cancelTouch: 'cancelTouch', freeze: 'freeze', heapUsed: 'heap',
  scriptsBesidePolicy: 'scriptsBesidePolicy', installability: 'installability',
  watchBackForwardCache: 'backForwardCache', accessibilityTree: 'accessibilityTree',
};

// The tab's driver's way of doing operation. Fails with the record's words
// when the browser lacks the ability it needs (a test asks the record
// first), and says so when the record claims one its driver has no way for.
function way(tab, operation) {
  const { record } = tab;
  const ability = NEEDS[operation];
  if (ability && !record.can[ability]) throw new Error(`${record.title}: ${record.lacks[ability]}`);
  const found = WAYS[record.driver][operation];
  if (!found) throw new Error(`${record.title}'s record does not say it lacks ${ability}, but its driver has no way to ${operation}`);
  return found;
}

// ---- The page hidden --------------------------------------------------------

// Hides the page as another app or tab coming to the front does. Resolves,
// once the page is hidden, to a function that shows it again and resolves
// once it is shown. A browser whose record hides by minimising needs its
// window manager: browserForTests(name, { hidesPage: true }).
export async function hidePage(tab) {
  const show = await HIDES[tab.record.hides](tab.page);
  return async () => {
    await show();
    await nextFrames(tab);
  };
}

// A second tab brought to the front.
async function hideBehindTab(page) {
  const other = await page.browser().newPage();
  await other.bringToFront();
  await page.waitForFunction(() => document.visibilityState === 'hidden', { timeout: BOUND });
  return async () => {
    await page.bringToFront();
    await page.waitForFunction(() => document.visibilityState === 'visible', { timeout: BOUND });
    await other.close();
  };
}

// The page's window minimised, as a person sends the browser away: WebKit's
// driver opens its tabs behind the page (webkit.mjs).
function minimise(page) {
  return page.minimize();
}

// Each way of hiding a page that a browser's record names (its hides).
const HIDES = { tab: hideBehindTab, minimising: minimise };

// Freezes the hidden page, its timers stopped, as a browser freezes a page it
// has hidden. Resolves to the thaw.
export async function freeze(tab) {
  return way(tab, 'freeze')(tab.page);
}

async function cdpFreeze(page) {
  const cdp = await page.createCDPSession();
  await cdp.send('Page.setWebLifecycleState', { state: 'frozen' });
  return async () => {
    await cdp.send('Page.setWebLifecycleState', { state: 'active' });
    await cdp.detach();
  };
}

// The page's whole accessibility tree, as puppeteer gives it: { role, name, children }.
export async function accessibilityTree(tab) {
  return way(tab, 'accessibilityTree')(tab.page);
}

// Watches for the browser's reasons not to restore the page from its
// back/forward cache: resolves to { reasons, stop() }, reasons growing as
// the browser tells them.
export async function watchBackForwardCache(tab) {
  return way(tab, 'watchBackForwardCache')(tab.page);
}

async function cdpWatchBackForwardCache(page) {
  const cdp = await page.createCDPSession();
  await cdp.send('Page.enable');
  const reasons = [];
  cdp.on('Page.backForwardCacheNotUsed', (event) => reasons.push(event.notRestoredExplanations));
  return { reasons, stop: () => cdp.detach() };
}

// ---- What the page wrote, and the tests' scripts in it ----------------------

// Brings what the page wrote to the console so far into tab.console, in a
// browser whose console is read from the page; elsewhere it is there as it
// is written.
export async function readConsole(tab) {
  if (tab.record.console === 'page') await tab.page.readConsole();
}

// Lets the tests' scripts run in the tab although the page's policy refuses
// them (axe-core's, for one): Chromium's tab bypasses the policy, loading the
// page again; WebKit's driver runs its scripts beside it anyway.
export async function scriptsBesidePolicy(tab) {
  await way(tab, 'scriptsBesidePolicy')(tab);
}

async function bypassPolicy(tab) {
  await tab.page.setBypassCSP(true);
  await tab.page.reload();
  await waitForStart(tab);
}

// The JavaScript heap's bytes in use, collected first.
export async function heapUsed(tab) {
  return way(tab, 'heapUsed')(tab.page);
}

async function cdpHeapUsed(page) {
  const cdp = await page.createCDPSession();
  try {
    await cdp.send('HeapProfiler.collectGarbage');
    return (await cdp.send('Runtime.getHeapUsage')).usedSize;
  } finally {
    await cdp.detach();
  }
}

// What the browser found of the page's manifest, and what stands in the way
// of installing the page: { url, errors, data (the manifest's text),
// installabilityErrors }.
export async function installability(tab) {
  return way(tab, 'installability')(tab.page);
}

async function cdpInstallability(page) {
  const cdp = await page.createCDPSession();
  try {
    const { url, errors, data } = await cdp.send('Page.getAppManifest');
    const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
    return { url, errors, data, installabilityErrors };
  } finally {
    await cdp.detach();
  }
}

// ---- Touch cancelled --------------------------------------------------------

// A finger put down at a page point, and the touch cancelled, as the system
// does when it takes a finger over.
export async function cancelTouch(tab, x, y) {
  await way(tab, 'cancelTouch')(tab.page, x, y);
}

async function cdpCancelTouch(page, x, y) {
  const cdp = await page.createCDPSession();
  try {
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x, y }] });
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchCancel', touchPoints: [] });
  } finally {
    await cdp.detach();
  }
}

// ---- A pen --------------------------------------------------------------------

// A pen over the window: move(x, y) to a window point, hovering or with the
// tip down; down(button) and up(button), where 'left' is the tip and
// 'right' the barrel button. Whether the browser's driver sends it as a pen
// is its record's (pen, penLanding).
export async function penOver(tab) {
  const box = await canvasBox(tab);
  const send = await way(tab, 'pen')(tab.page);
  let x = box.x;
  let y = box.y;
  return {
    move: (toX, toY) => { x = box.x + toX; y = box.y + toY; return send('move', x, y); },
    down: (button = 'left') => send('down', x, y, button),
    up: (button = 'left') => send('up', x, y, button),
  };
}

// Each driver's pen: send(what, x, y, button) for 'move', 'down' and 'up' at
// a page point. Chromium's through CDP's mouse input with pointerType "pen".
async function cdpPen(page) {
  const cdp = await page.createCDPSession();
  const BIT = { left: 1, right: 2 };
  const TYPE = { move: 'mouseMoved', down: 'mousePressed', up: 'mouseReleased' };
  let buttons = 0;
  return (what, x, y, button = 'none') => {
    if (what === 'down') buttons |= BIT[button];
    if (what === 'up') buttons &= ~BIT[button];
    return cdp.send('Input.dispatchMouseEvent',
      { type: TYPE[what], x, y, button, buttons, clickCount: what === 'move' ? 0 : 1, pointerType: 'pen' });
  };
}

// WebDriver's pointer actions of type "pen" (BiDi's, and classic's).
function penAction(what, x, y, button) {
  if (what === 'move') return { type: 'pointerMove', x: Math.round(x), y: Math.round(y) };
  return { type: what === 'down' ? 'pointerDown' : 'pointerUp', button: button === 'right' ? 2 : 0 };
}

async function bidiPen(page) {
  return (...values) => page.mainFrame().browsingContext.performActions([
    { type: 'pointer', id: 'glsketch-pen', parameters: { pointerType: 'pen' }, actions: [penAction(...values)] }]);
}

async function webdriverPen(page) {
  return (...values) => {
    const action = penAction(...values);
    if (action.type === 'pointerMove') action.origin = 'viewport';
    return page.performPointer('glsketch-pen', 'pen', [action]);
  };
}

// A pen's tap at a window point: lands, and lifts where it landed.
export async function penTap(tab, x, y) {
  const pen = await penOver(tab);
  await pen.move(x, y);
  await pen.down();
  await pen.up();
  await nextFrames(tab);
}
