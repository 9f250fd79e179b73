// glsketch's page under seeded random input, each step checked against a
// small model of the page written here from what the page is meant to do:
// the mouse's three buttons inside and outside the window, taps, long
// presses, drifting, second and cancelled fingers, a pen's taps, holds,
// slides and barrel button, the keys (some held to repeat), menu choices by
// each pointer and the menu dismissed in each way, resizes and turns, the
// page hidden and shown again, the WebGL context lost and given back. All of
// it goes through the browser's own input, its driver's, never to the page's
// handlers; a step that the browser's driver cannot send (its record's
// abilities: browsers.mjs) is passed over. Each sequence opens a page of its
// own, so that what one leaves behind in the browser's input (WebKit's right
// button stays down once pressed: webkit.mjs) leaks into no other, and the
// steps after it are checked as any others are.
//
// After every step: the program got exactly the left button's presses and
// releases the model expects, each once, at its window point (read where the
// other tests read them, on GLUT's mouse callback), and exactly the "I" and
// "i" keys it expects (on GLUT's keyboard callback); the menu is open exactly
// when the model says, wholly on the screen; the page says the picture is
// gone exactly while the context is; nothing reached the console. At the end
// of each sequence the picture must be the desktop build's for the same
// clicks, choices, keys and sizes (desktop_build.mjs), but for the rasterisers'
// one-pixel leeway (checkPicture).
//
//   GLSKETCH_WEB_RANDOM_STEPS  steps in each browser (default STEPS)
//   GLSKETCH_WEB_RANDOM_SEED   which sequences (default SEED)
//
// A sequence is LENGTH steps on a freshly opened page. A failure names the
// seed and the sequence, and shows the shortest sequence found that still
// fails, shrunk as tests/random_events_test.cpp shrinks its own.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { BROWSERS, OUTPUT_FOLDER, browserForTests, tabPerTest } from './browsers.mjs';
import { desktopPicture } from './desktop_build.mjs';
import {
  LONG_PRESS, cancelTouch, difference, grab, hidePage, loseContext, nextFrames, pastALongPress, penOver, readConsole,
  restoreContext, save,
} from './tab.mjs';

const STEPS = Number(process.env.GLSKETCH_WEB_RANDOM_STEPS ?? 200);
const SEED = Number(process.env.GLSKETCH_WEB_RANDOM_SEED ?? 20261216);
const LENGTH = 50;
const SHRINKING = 180000;  // ms spent at most on shrinking a failure

const MAIN = ['Color', 'Line', 'Triangle', 'Square', 'Pentagon', 'Circle', 'Erase', 'Quit'];
const SUB = ['Red', 'Green', 'Blue', 'White'];
// What the pointers choose: all but "Quit" (the keys may reach it) and the separator.
const CHOOSABLE = [...SUB, ...MAIN.slice(0, 7)];
const KEYS = ['ArrowLeft', 'ArrowRight', 'ArrowUp', 'ArrowDown', 'Enter', ' ', 'F10', 'ContextMenu',
  'Escape', 'Home', 'End', 'Tab', 'I', 'i', 'x'];
const VIEWPORTS = [[1024, 768], [700, 560], [500, 420], [390, 844], [844, 390]];
const PARKED = [2, 2];  // where the mouse waits between steps: no menu ever opens there

// A viewport's size, no narrower than the browser shows.
function viewportOf(index, record) {
  const [width, height] = VIEWPORTS[index];
  return [Math.max(width, record.narrowest), height];
}

// ---- Sequences ------------------------------------------------------------

// mulberry32: small, and the same numbers in every JavaScript.
function numbers(seed) {
  let state = seed >>> 0;
  const next = () => {
    state = (state + 0x6D2B79F5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  return { next, pick: (list) => list[Math.floor(next() * list.length)] };
}

// Points are fractions of the window, so that a step means the same after
// a resize; the mouse's may fall outside it.
function randomStep(random) {
  const inside = () => [random.next(), random.next()];
  const anywhere = () => [random.next() * 1.3 - 0.15, random.next() * 1.3 - 0.15];
  const kinds = [
    [8, () => ({ type: 'click', at: anywhere() })],
    [4, () => ({ type: 'press', button: random.pick(['middle', 'right', 'right']), at: inside() })],
    [3, () => ({ type: 'drag', from: anywhere(), to: anywhere(), back: inside() })],
    [3, () => ({ type: 'move', at: anywhere() })],
    [8, () => ({ type: 'tap', at: inside(), drift: random.pick([0, 0, 3, 25]) })],
    [4, () => ({ type: 'longPress', at: inside(), drift: random.pick([0, 0, 0, 25]) })],
    [2, () => ({ type: 'twoFingers', at: inside(), second: inside(), firstUp: random.next() < 0.5 })],
    [1, () => ({ type: 'cancel', at: inside() })],
    [5, () => ({ type: 'pen', how: random.pick(['tap', 'tap', 'hold', 'slide', 'barrel']), at: inside() })],
    [16, () => {
      const name = random.pick(KEYS);
      // Shift changes what a letter is; with the others it is only held.
      return { type: 'key', key: name, shift: name.length > 1 && random.next() < 0.3, held: random.next() < 0.15 };
    }],
    [8, () => ({ type: 'choose', by: random.pick(['mouse', 'finger', 'pen']), entry: random.pick(CHOOSABLE), at: inside() })],
    [2, () => ({ type: 'resize', viewport: Math.floor(random.next() * VIEWPORTS.length) })],
    [2, () => ({ type: 'hide', during: random.pick(['nothing', 'finger', 'key']), at: inside() })],
    [2, () => ({ type: 'context' })],
  ];
  let roll = random.next() * kinds.reduce((sum, [weight]) => sum + weight, 0);
  for (const [weight, make] of kinds) {
    roll -= weight;
    if (roll < 0) return make();
  }
  return kinds[0][1]();
}

function sequence(seed, number) {
  const random = numbers(seed * 1009 + number);
  return Array.from({ length: LENGTH }, () => randomStep(random));
}

// ---- The model --------------------------------------------------------------

// What the page must do, from its state: { size: [w, h] of the window,
// viewport, menu: null or { levels: 1 or 2, focus: [level, index] (index -1:
// the menu itself), returnFocus }, focus: 'canvas', 'other' or 'menu',
// pointer: the keyboard pointer { x, fromBottom } or null (the centre),
// lost, ended, left: the left button's calls [state, x, y], scene: the
// desktop's steps }.
function newModel(size) {
  return { size, viewport: 0, menu: null, focus: 'other', pointer: null, lost: false, ended: false,
    left: [], scene: [], opened: 0 };
}

function click(model, [x, y]) {
  model.left.push([0, x, y], [1, x, y]);
  model.scene.push(`click ${x} ${y}`);
}

// The keyboard pointer's window point: the centre at first, shown inside the
// window, and back where it was once a window too small for it grows again.
function pointerAt(model) {
  const [w, h] = model.size;
  model.pointer ??= { x: w >> 1, fromBottom: h - 1 - (h >> 1) };
  const fromBottom = Math.max(0, Math.min(model.pointer.fromBottom, h - 1));
  return [Math.max(0, Math.min(model.pointer.x, w - 1)), h - 1 - fromBottom];
}

function pointTo(model, [x, y]) {
  model.pointer = { x, fromBottom: model.size[1] - 1 - y };
}

function openMenu(model, byKeyboard) {
  model.opened += 1;
  model.menu = { levels: 1, focus: [0, byKeyboard ? 0 : -1], returnFocus: model.focus };
  model.focus = 'menu';
}

function closeMenu(model) {
  if (model.menu === null) return;
  model.focus = model.menu.returnFocus;
  model.menu = null;
}

// The submenu closes; the focus in it goes back to "Color".
function closeSubmenu(model) {
  model.menu.levels = 1;
  if (model.menu.focus[0] === 1) model.menu.focus = [0, 0];
}

function openSubmenu(model, byKeyboard) {
  closeSubmenu(model);
  model.menu.levels = 2;
  if (byKeyboard) model.menu.focus = [1, 0];
}

// An entry taken by a click, tap or key.
function activate(model, label, byKeyboard) {
  if (label === 'Color') {
    openSubmenu(model, byKeyboard);
    return;
  }
  closeMenu(model);
  if (SUB.includes(label)) model.scene.push(`colour ${label}`);
  else if (label === 'Quit') model.ended = true;
  else model.scene.push(`kind ${label}`);
}

// A mouse or pen hovering over a main menu's entry closes the submenu, or opens "Color"'s.
function hover(model, label) {
  if (!MAIN.includes(label)) return;
  closeSubmenu(model);
  if (label === 'Color') openSubmenu(model, false);
}

// A key with the menu open, as WAI-ARIA's menu pattern has it.
function menuKey(model, key, repeat) {
  const menu = model.menu;
  const [level, at] = menu.focus;
  const items = level === 0 ? MAIN : SUB;
  const last = items.length - 1;
  const go = (index) => { menu.focus = [level, index]; };
  switch (key) {
    case 'ArrowDown': go(at < last ? at + 1 : 0); break;
    case 'ArrowUp': go(at > 0 ? at - 1 : last); break;
    case 'Home': go(0); break;
    case 'End': go(last); break;
    case 'ArrowRight': if (at >= 0 && level === 0 && items[at] === 'Color') openSubmenu(model, true); break;
    case 'Enter': case ' ': if (at >= 0 && !repeat) activate(model, items[at], true); break;
    case 'ArrowLeft': if (level > 0) closeSubmenu(model); break;
    case 'Escape': if (level > 0) closeSubmenu(model); else closeMenu(model); break;
    case 'Tab': closeMenu(model); break;
    default: break;
  }
}

// A key with the menu closed; menuKeyDown: Shift+F10 or ContextMenu.
function pageKey(model, key, shift, repeat) {
  const onCanvas = model.focus === 'canvas';
  const steps = { ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, 1], ArrowDown: [0, -1] };
  if (key === 'Tab') {
    // Where the focus goes is the browser's: play() reads it.
    model.focus = 'unknown';
  } else if (onCanvas && steps[key]) {
    // From where it is shown.
    const [x, y] = pointerAt(model);
    pointTo(model, [x + steps[key][0] * (shift ? 10 : 1), y - steps[key][1] * (shift ? 10 : 1)]);
  } else if (onCanvas && (key === 'Enter' || key === ' ')) {
    if (!repeat) click(model, pointerAt(model));
  } else if (onCanvas && (key === 'ContextMenu' || (key === 'F10' && shift))) {
    if (!repeat) openMenu(model, true);
  } else if (key === 'I' || key === 'i') {
    // GLUT hears the keys on the whole page.
    model.scene.push(`keys ${key}`);
  }
}

function key(model, name, shift, repeat) {
  if (model.ended) return;
  if (model.menu !== null) menuKey(model, name, repeat);
  else pageKey(model, name, shift, repeat);
}

// ---- Playing a step ----------------------------------------------------------

// The page's layout now: the canvas's box, the open menus' boxes and their
// entries'; read, as the page lays them out, to aim at them.
async function layout(tab) {
  return tab.page.evaluate(() => {
    const box = (element) => {
      const { left, top, right, bottom } = element.getBoundingClientRect();
      return { left, top, right, bottom };
    };
    return {
      canvas: box(document.getElementById('canvas')),
      frame: box(document.getElementById('frame')),
      menus: [...document.querySelectorAll('.glut-menu')].map((menu) => ({ ...box(menu),
        entries: Object.fromEntries([...menu.querySelectorAll('[role=menuitem]')].map(
          (entry) => [entry.textContent, box(entry)])) })),
      screen: [document.documentElement.clientWidth, document.documentElement.clientHeight],
    };
  });
}

function inBox(box, [x, y]) {
  return x >= box.left - 1 && x <= box.right + 1 && y >= box.top - 1 && y <= box.bottom + 1;
}

// A page point for the window fractions, on the screen and clear of the
// open menus (so that a pointer aimed past them meets none): tried as
// given, mirrored, then near the window's corners; null when all are covered.
function aim(seen, [fx, fy]) {
  const { canvas, menus, screen } = seen;
  const width = canvas.right - canvas.left;
  const height = canvas.bottom - canvas.top;
  // A pixel in from the screen's edge: on a scrolled page Firefox's driver
  // lands a fraction of a pixel off (a click sent at y 0 came at -0.2,
  // outside the page, where a person cannot click).
  const point = (x, y) => [Math.round(Math.max(1, Math.min(screen[0] - 2, canvas.left + x))),
    Math.round(Math.max(1, Math.min(screen[1] - 2, canvas.top + y)))];
  const candidates = [point(fx * width, fy * height), point((1 - fx) * width, (1 - fy) * height),
    point(2, 2), point(width - 3, 2), point(2, height - 3), point(width - 3, height - 3)];
  // The frame's corner, whose handle (where there is one) resizes the window.
  const corner = { left: seen.frame.right - 24, top: seen.frame.bottom - 24, right: seen.frame.right, bottom: seen.frame.bottom };
  return candidates.find((p) => !inBox(corner, p) && !menus.some((menu) => inBox(menu, p))) ?? null;
}

// A page point's window point, and whether it is inside the window. The
// window may lie a fraction of a pixel into the page: the program gets the
// whole pixels from its corner.
function windowPoint(seen, [x, y]) {
  const point = [Math.trunc(x - seen.canvas.left), Math.trunc(y - seen.canvas.top)];
  const inside = x >= seen.canvas.left && x < seen.canvas.right && y >= seen.canvas.top && y < seen.canvas.bottom;
  return { point, inside };
}

function middle(box) {
  return [Math.round((box.left + box.right) / 2), Math.round((box.top + box.bottom) / 2)];
}

// Waits for the menu the model expects, past a long press when it expects none.
async function waitForMenu(tab, model) {
  if (model.menu !== null && !model.ended) {
    await tab.page.waitForSelector('.glut-menu', { timeout: 20000 });
  } else {
    await pastALongPress();
  }
}

// The pointers, as one interface: down at a page point, move, up.
async function finger(tab, [x, y]) {
  const handle = await tab.page.touchscreen.touchStart(x, y);
  return { move: ([toX, toY]) => handle.move(toX, toY), up: () => handle.end() };
}

async function pen(tab, [x, y]) {
  const over = await penOver(tab);
  const canvas = (await layout(tab)).canvas;
  const to = ([px, py]) => over.move(px - canvas.left, py - canvas.top);
  await to([x, y]);
  return { down: (button) => over.down(button), move: to, up: (button) => over.up(button) };
}

// A finger or the pen lands at a page point, inside the window: a tap, a
// long press (held until the menu the model expects), or either drifting
// (away from the screen's edge: the drivers drop moves off the screen, which
// a person's finger cannot make). The model has been told of the landing:
// it says whether a menu opens.
async function touch(tab, model, by, at, { hold, drift }) {
  const pointer = by === 'pen' ? await pen(tab, at) : await finger(tab, at);
  if (by === 'pen') await pointer.down('left');
  if (drift) {
    const width = await tab.page.evaluate(() => document.documentElement.clientWidth);
    await pointer.move([at[0] + drift < width ? at[0] + drift : at[0] - drift, at[1]]);
  }
  if (hold) await waitForMenu(tab, model);
  await pointer.up('left');
}

// Plays one step on the page and tells the model; the browser's record says
// what its driver can send.
async function play(tab, model, step, record) {
  const { can } = record;
  const sends = (by) => by === 'mouse' || can[by === 'finger' ? 'touch' : 'pen'];
  const page = tab.page;
  const seen = await layout(tab);
  const menuWasOpen = model.menu !== null;
  const parkMouse = () => page.mouse.move(...PARKED);
  switch (step.type) {
    case 'click': case 'press': {
      const at = aim(seen, step.at);
      if (at === null) return;
      const { point, inside } = windowPoint(seen, at);
      const button = step.button ?? 'left';
      await page.mouse.move(...at);
      if (inside && !model.ended) pointTo(model, point);
      await page.mouse.down({ button });
      await page.mouse.up({ button });
      await parkMouse();
      if (model.ended) return;
      if (menuWasOpen) closeMenu(model);
      else if (!inside) model.focus = 'other';  // a press on the page takes the focus there
      else if (button === 'left') click(model, point);
      else if (button === 'right') openMenu(model, false);
      return;
    }
    case 'drag': {
      const from = aim(seen, step.from);
      const to = aim(seen, step.to);
      const back = aim(seen, step.back);
      if (from === null || to === null || back === null) return;
      const start = windowPoint(seen, from);
      const end = windowPoint(seen, to);
      await page.mouse.move(...from);
      await page.mouse.down();
      await page.mouse.move(...to);
      await page.mouse.up();
      // Back over the window, without a button: where the keyboard pointer starts is known again.
      await page.mouse.move(...back);
      await parkMouse();
      if (model.ended) return;
      if (menuWasOpen) {
        closeMenu(model);
      } else if (start.inside) {
        model.left.push([0, ...start.point], [1, ...end.point]);
        model.scene.push(`click ${start.point[0]} ${start.point[1]}`);
      } else {
        model.focus = 'other';
      }
      const last = windowPoint(seen, back);
      if (last.inside) pointTo(model, last.point);
      return;
    }
    case 'move': {
      const at = aim(seen, step.at);
      if (at === null) return;
      await page.mouse.move(...at);
      await parkMouse();
      const { point, inside } = windowPoint(seen, at);
      if (inside && !model.ended) pointTo(model, point);
      return;
    }
    case 'tap': case 'longPress': case 'pen': {
      const by = step.type === 'pen' ? 'pen' : 'finger';
      if (!sends(by)) return;
      const at = aim(seen, step.at);
      if (at === null) return;
      const { point, inside } = windowPoint(seen, at);
      if (!inside) return;
      const how = step.type === 'pen' ? step.how : step.type === 'tap' ? 'tap' : 'hold';
      const drift = how === 'slide' ? 25 : step.drift ?? 0;
      if (by === 'pen' && !model.ended) pointTo(model, point);  // it hovers there first
      if (how === 'barrel') {
        const barrel = await pen(tab, at);
        await barrel.down('right');
        await barrel.up('right');
        if (!model.ended) {
          if (menuWasOpen) closeMenu(model);
          else openMenu(model, false);
        }
      } else {
        const spoiled = menuWasOpen || drift > 10 || model.ended;
        if (menuWasOpen) closeMenu(model);
        if (!spoiled && how === 'hold') openMenu(model, false);
        await touch(tab, model, by, at, { hold: how === 'hold', drift });
        if (!menuWasOpen && !model.ended && drift > 10) {
          // Likewise one that the page saw drift only after a long press's time.
          const { down, moved } = await page.evaluate(() => window.lastTouch);
          if (moved - down >= LONG_PRESS - 20 && (await page.$('.glut-menu')) !== null) openMenu(model, false);
        }
        if (!spoiled && how === 'tap') {
          // On a busy machine the page may handle a tap's lift only after a
          // long press's time: then it has rightly opened the menu instead.
          // (Its clock is coarse: up to a few ms short of the page's timer.)
          const { down, up, landed } = await page.evaluate(() => window.lastTouch);
          if (up - down >= LONG_PRESS - 20 && (await page.$('.glut-menu')) !== null) openMenu(model, false);
          else click(model, windowPoint(seen, landed).point);
        }
      }
      if (by === 'pen') await parkMouse();
      return;
    }
    case 'twoFingers': case 'cancel': {
      if (!can.touch) return;
      const at = aim(seen, step.at);
      if (at === null || !windowPoint(seen, at).inside) return;
      if (step.type === 'cancel') {
        if (!can.cancelTouch) return;
        await cancelTouch(tab, ...at);
      } else {
        const second = aim(seen, step.second);
        if (second === null || !windowPoint(seen, second).inside) return;
        const first = await finger(tab, at);
        const other = await finger(tab, second);
        if (step.firstUp) await first.up();
        await other.up();
        if (!step.firstUp) await first.up();
      }
      if (!model.ended) closeMenu(model);
      return;
    }
    case 'key': {
      const keyboard = page.keyboard;
      // Shift+F10 stands for the ContextMenu key where the driver has none,
      // and "I" is typed with Shift held where only that makes it "I".
      const [name, shift] = step.key === 'ContextMenu' && !can.menuKey
        ? ['F10', true] : [step.key, step.shift || (step.key === 'I' && !can.capitalWithoutShift)];
      // Held Tab would take the focus round the browser: pressed once.
      const presses = step.held && name !== 'Tab' ? 3 : 1;
      if (shift) await keyboard.down('Shift');
      for (let i = 0; i < presses; i++) {
        await keyboard.down(name);
        key(model, name, shift, i > 0);
      }
      await keyboard.up(name);
      if (shift) await keyboard.up('Shift');
      if (model.focus === 'unknown') {
        model.focus = await page.evaluate(() => (document.activeElement === document.getElementById('canvas')
          ? 'canvas' : 'other'));
      }
      return;
    }
    case 'choose': {
      if (model.ended || !sends(step.by)) return;
      // The menu opened first, where the step says, when it is not open.
      if (!menuWasOpen) {
        const at = aim(seen, step.at);
        if (at === null || !windowPoint(seen, at).inside) return;
        if (step.by !== 'finger') pointTo(model, windowPoint(seen, at).point);
        openMenu(model, false);
        if (step.by === 'mouse') {
          await page.mouse.move(...at);
          await page.mouse.down({ button: 'right' });
          await page.mouse.up({ button: 'right' });
        } else {
          await touch(tab, model, step.by, at, { hold: true, drift: 0 });
        }
        if (step.by !== 'finger') await parkMouse();
      }
      // Colours through "Color", whose submenu opens on pointing or tapping.
      const path = SUB.includes(step.entry) && model.menu.levels < 2 ? ['Color', step.entry] : [step.entry];
      for (const label of path) {
        const menus = (await layout(tab)).menus;
        const entry = menus.map((menu) => menu.entries[label]).find((box) => box);
        assert.ok(entry, `no entry "${label}" is shown; the model has ${model.menu.levels} menus open`);
        const at = middle(entry);
        if (step.by === 'mouse') {
          await page.mouse.move(at[0] - 2, at[1]);
          await page.mouse.move(...at);
          hover(model, label);
          await page.mouse.down();
          await page.mouse.up();
        } else {
          if (step.by === 'pen') hover(model, label);  // it hovers there first
          await touch(tab, model, step.by, at, { hold: false, drift: 0 });
        }
        activate(model, label, false);
        if (step.by !== 'finger') await parkMouse();
      }
      return;
    }
    case 'resize': {
      if (step.viewport === model.viewport) return;
      model.viewport = step.viewport;
      const [width, height] = viewportOf(step.viewport, record);
      await page.setViewport({ width, height, deviceScaleFactor: 1, hasTouch: can.emulatesPhone });
      await page.waitForFunction(() => {
        const canvas = document.getElementById('canvas');
        const frame = canvas.parentElement;
        const below = parseFloat(getComputedStyle(frame).paddingBottom);
        return canvas.width === frame.clientWidth && canvas.height === frame.clientHeight - below;
      }, { timeout: 20000 });
      await nextFrames(tab);
      const size = await page.evaluate(() => [document.getElementById('canvas').width,
        document.getElementById('canvas').height]);
      if (!model.ended) {
        closeMenu(model);
        if (size[0] !== model.size[0] || size[1] !== model.size[1]) model.scene.push(`size ${size[0]} ${size[1]}`);
      }
      model.size = size;
      return;
    }
    case 'hide': {
      let lift = async () => {};
      // A finger down only where the driver sends touch: elsewhere the page is hidden with nothing half done.
      const fingerDown = step.during === 'finger' && can.touch;
      if (fingerDown) {
        const at = aim(seen, step.at);
        if (at !== null && windowPoint(seen, at).inside) {
          const down = await finger(tab, at);
          if (!model.ended) closeMenu(model);  // a finger on the window closes the menu
          lift = () => down.up();
        }
      } else if (step.during === 'key') {
        await page.keyboard.down('Enter');
        key(model, 'Enter', false, false);
        lift = async () => {
          await page.keyboard.down('Enter');  // it repeats
          key(model, 'Enter', false, true);
          await page.keyboard.up('Enter');
        };
      }
      const show = await hidePage(tab);
      if (!model.ended) closeMenu(model);
      if (fingerDown) await pastALongPress();
      await show();
      await lift();
      return;
    }
    case 'context': {
      if (model.lost) await restoreContext(tab);
      else await loseContext(tab);
      model.lost = !model.lost;
      return;
    }
    default:
      throw new Error(`no such step: ${JSON.stringify(step)}`);
  }
}

// ---- Checking ----------------------------------------------------------------

// Waits until the page has stopped scrolling (keys on the page scroll it,
// smoothly), so that the next step aims where the window is: over two
// frames; after a key, over QUIET ms, as Firefox may start its scroll only
// some frames after the key (a click was seen 6 pixels off).
const QUIET = 200;
async function stillPage(tab, afterKey) {
  await tab.page.waitForFunction((quiet) => new Promise((resolve) => {
    const before = [scrollX, scrollY];
    const start = performance.now();
    const look = () => {
      if (scrollX !== before[0] || scrollY !== before[1]) resolve(false);
      else if (performance.now() - start < quiet) requestAnimationFrame(look);
      else resolve(true);
    };
    requestAnimationFrame(() => requestAnimationFrame(look));
  }), { timeout: 20000 }, afterKey ? QUIET : 0);
}

async function check(tab, model) {
  const seen = await tab.page.evaluate(() => ({
    left: window.mouseCalls.filter((call) => call.button === 0).map(({ state, x, y }) => [state, x, y]),
    circleKeys: window.keyCalls.map((key) => String.fromCharCode(key)).filter((key) => key === 'I' || key === 'i'),
    menus: [...document.querySelectorAll('.glut-menu')].map((menu) => {
      const { left, top, right, bottom } = menu.getBoundingClientRect();
      return { left, top, right, bottom };
    }),
    screen: [document.documentElement.clientWidth, document.documentElement.clientHeight],
    lost: document.getElementById('lost').textContent !== '',
    ended: !document.getElementById('ended').hidden,
  }));
  assert.deepEqual(seen.left, model.left, 'the left button\'s calls that reached the program');
  assert.deepEqual(seen.circleKeys, model.scene.filter((line) => line.startsWith('keys ')).map((line) => line.slice(5)),
    'the "I" and "i" keys that reached the program');
  assert.equal(seen.menus.length, model.ended || model.menu === null ? 0 : model.menu.levels, 'the open menus');
  for (const menu of seen.menus) {
    assert.ok(menu.left >= 0 && menu.top >= 0 && menu.right <= seen.screen[0] && menu.bottom <= seen.screen[1],
      `a menu is not wholly on the ${seen.screen} screen: ${JSON.stringify(menu)}`);
  }
  assert.equal(seen.lost, model.lost, 'whether the page says the picture is gone');
  assert.equal(seen.ended, model.ended, 'whether the program has ended');
  await readConsole(tab);
  assert.deepEqual(tab.console, [], 'the console');
}

// The picture at the end against the desktop's for the model's scene, with
// the leeway GL gives a rasteriser: every pixel that differs has its colour
// next to it in the other picture, or lies where shapes cross or on the
// picture's edge (see difference). Chromium's SwiftShader puts line ends,
// joints and lines that lie on a pixel's edge a pixel off, and Firefox now
// and then one pixel: one short line, or one circle of 45 sides, can have
// more of those than the 3% that desktop.test.mjs allows on its own scenes,
// which hold that bound. What the leeway could hide, a circle of other
// sides, the keys check() watches already tell.
async function checkPicture(tab, model, name) {
  if (model.ended) return;  // its window is gone, as on the desktop
  if (model.lost) {
    await restoreContext(tab);
    model.lost = false;
  }
  while (model.menu !== null) {
    await tab.page.keyboard.press('Escape');
    key(model, 'Escape', false, false);
  }
  await check(tab, model);
  // Without the keyboard pointer's mark over it.
  await tab.page.evaluate(() => document.activeElement.blur());
  await nextFrames(tab);
  const picture = await grab(tab);
  const scene = model.scene.join('\n');
  const desktop = await desktopPicture(name, scene);
  const { differing, unmatched, sizes } = difference(desktop, picture, { leeway: true });
  if (sizes || unmatched > 0) {
    const file = await save(picture, path.join(OUTPUT_FOLDER, `${name}-page.png`));
    assert.fail(`the picture (${file}) is not the desktop's (${path.join(OUTPUT_FOLDER, `desktop-${name}.png`)}) ` +
      `for the scene ${path.join(OUTPUT_FOLDER, `${name}.txt`)}: ${sizes ?? `${differing} pixels differ, ` +
      `${unmatched} of them with no pixel of their colour next to them`}`);
  }
}

// Plays the steps on a fresh page; resolves to null, or to the failure:
// { at: the step's index (steps.length for the picture), message }. Adds
// to tally, when given, what the model saw happen.
async function run(tabs, record, steps, name, tally = null) {
  const viewport = { width: VIEWPORTS[0][0], height: VIEWPORTS[0][1], deviceScaleFactor: 1,
    hasTouch: record.can.emulatesPhone };
  const tab = await tabs.open(viewport);
  let at = 0;
  try {
    await tab.page.mouse.move(...PARKED);
    // When the page handled the last finger or pen touching, first moving and leaving
    // (right after its own listeners, which start the long press's timer),
    // not when the events were made: under load they wait. And where it
    // landed: Firefox's driver lands a finger on a scrolled page a fraction
    // of a pixel from where it was sent (400.6 for 401), and the program
    // gets the pixel it landed in.
    await tab.page.evaluate(() => {
      window.lastTouch = { down: 0, moved: null, up: 0, landed: null };
      for (const [type, edge] of [['pointerdown', 'down'], ['pointermove', 'moved'], ['pointerup', 'up']]) {
        window.addEventListener(type, (event) => {
          if (event.pointerType === 'mouse' || (edge === 'moved' && window.lastTouch.moved !== null)) return;
          window.lastTouch[edge] = performance.now();
          if (edge === 'down') Object.assign(window.lastTouch, { moved: null, landed: [event.clientX, event.clientY] });
        }, { capture: true, passive: true });
      }
    });
    const size = await tab.page.evaluate(() => [document.getElementById('canvas').width,
      document.getElementById('canvas').height]);
    assert.deepEqual(size, [640, 480], 'the window at start, as the desktop\'s');
    const model = newModel(size);
    for (; at < steps.length && !model.ended; at++) {
      await play(tab, model, steps[at], record);
      await stillPage(tab, steps[at].type === 'key');
      await check(tab, model);
    }
    at = steps.length;
    await checkPicture(tab, model, name);
    if (tally) {
      tally.clicks += model.left.length / 2;
      tally.menus += model.opened;
      for (const line of model.scene) tally[line.split(' ')[0]] = (tally[line.split(' ')[0]] ?? 0) + 1;
      tally.ended += model.ended ? 1 : 0;
    }
    return null;
  } catch (error) {
    return { at, message: error.message };
  } finally {
    tab.console.length = 0;  // said in the failure, if it was the failure
    await tabs.close();
  }
}

// What a failure is about: its message up to the first details, such as
// "the left button's calls that reached the program" or "the picture".
function kindOf(failure) {
  return failure.message.split(/[:(\n]/)[0].trim();
}

// The shortest sequence found that still fails the same way: runs of steps
// dropped, the longest first, while it does.
async function shrink(tabs, record, steps, name, kind) {
  const end = Date.now() + SHRINKING;
  for (let size = Math.floor(steps.length / 2); size >= 1 && Date.now() < end; size = Math.floor(size / 2)) {
    for (let start = 0; start + size <= steps.length && Date.now() < end;) {
      const candidate = [...steps.slice(0, start), ...steps.slice(start + size)];
      const failure = await run(tabs, record, candidate, `${name}-shrinking`);
      if (failure !== null && kindOf(failure) === kind) steps = candidate.slice(0, Math.min(candidate.length, failure.at + 1));
      else start += size;
    }
  }
  return steps;
}

for (const browserName of Object.keys(BROWSERS)) {
  describe(`${browserName} under random input`, () => {
    const record = BROWSERS[browserName];
    const tabs = tabPerTest(browserForTests(browserName, { hidesPage: true }));

    test(`${STEPS} random steps from seed ${SEED} agree with the model, and the pictures with the desktop's`, async (t) => {
      const started = Date.now();
      const tally = { clicks: 0, menus: 0, ended: 0 };
      for (let number = 0; number * LENGTH < STEPS; number++) {
        const steps = sequence(SEED, number).slice(0, Math.min(LENGTH, STEPS - number * LENGTH));
        const name = `${browserName}-random-${SEED}-${number}`;
        const failure = await run(tabs, record, steps, name, tally);
        if (failure === null) continue;
        const prefix = steps.slice(0, failure.at + 1);
        const shrunk = await shrink(tabs, record, prefix, name, kindOf(failure));
        const again = await run(tabs, record, shrunk, `${name}-shrunk`);
        const where = failure.at < steps.length ? `step ${failure.at + 1} of ${steps.length}` : 'the end of the sequence';
        assert.fail(`GLSKETCH_WEB_RANDOM_SEED=${SEED}, sequence ${number}: ${where} ` +
          `failed: ${failure.message}\nThe shortest sequence found that still fails (${shrunk.length} steps), ` +
          `${again === null ? 'though it passed once more' : `failing with: ${again.message}`}:\n` +
          shrunk.map((step) => JSON.stringify(step)).join('\n'));
      }
      t.diagnostic(`${browserName}: ${STEPS} steps in ${((Date.now() - started) / 1000).toFixed(1)} s; ` +
        `the program got ${tally.clicks} left clicks; menus opened ${tally.menus} times; ` +
        `the desktop's scenes: ${JSON.stringify(tally)}`);
    });
  });
}
