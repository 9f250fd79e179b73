// Input to pixels on glsketch's page, against the input floor
// (bench/input_floor/: each input's job done in plain WebGL and a menu built
// once, no GLUT, no emscripten, no program); and the page's memory after
// 10,000 random inputs.
// Called by web_measure.mjs, which opens the tabs; markInputs runs in each
// page before the page's own scripts, after noteFrames (tab.mjs).
//
// docs/performance.md says which inputs are timed and from which event, and
// what the two measures mean: our own, which ends once the frame that shows
// the answer has been handed on (a message posted from within the frame's
// callbacks arrives after the browser has updated the rendering; a change
// made outside a frame goes to the next one), and the Event Timing API's
// duration, where the browser has it, in steps of 8 ms and only from 16 ms up
// ("<16" below that). A long press is timed from its pointerdown's time stamp
// plus LONG_PRESS, when its time is up.
import { BOUND, LONG_PRESS, canvasBox, nextFrames, penOver, phone } from '../tests/web/tab.mjs';

// In the page, before its own scripts: notes the inputs, the changes and the
// frames. window.inputLatency.arm(on, needs, after) starts a measure: it
// starts at the first event matching on ({ type, and any of key, button,
// pointerType }) plus after ms, and ends with the first frame made after
// every change in needs ('draw', 'menu') has been seen since the start.
export function markInputs() {
  const state = { armed: null, entries: [] };
  window.inputLatency = state;
  const matches = (event, on) => Object.keys(on).every((key) => event[key] === on[key]);
  for (const type of ['mousedown', 'mouseup', 'keydown', 'pointerdown', 'pointerup']) {
    window.addEventListener(type, (event) => {
      const armed = state.armed;
      if (armed && armed.start === null && matches(event, armed.on)) armed.start = event.timeStamp + armed.after;
    }, true);
  }

  const channel = new MessageChannel();
  channel.port1.onmessage = () => {
    const armed = state.armed;
    if (!armed || armed.end !== null) return;
    armed.end = performance.now();
    clearTimeout(armed.timer);
    armed.finished();
  };
  const frameMade = () => channel.port2.postMessage(0);

  function changed(what) {
    const armed = state.armed;
    if (!armed || armed.start === null || armed.answered || performance.now() < armed.start) return;
    armed.seen[what] = true;
    if (!armed.needs.every((need) => armed.seen[need])) return;
    armed.answered = true;
    if (window.inFrame()) frameMade();
    else requestAnimationFrame(frameMade);
  }
  for (const context of [window.WebGLRenderingContext, window.WebGL2RenderingContext]) {
    if (!context) continue;
    for (const method of ['clear', 'drawArrays', 'drawElements']) {
      const original = context.prototype[method];
      context.prototype[method] = function (...values) {
        changed('draw');
        return original.apply(this, values);
      };
    }
  }
  const isMenu = (node) => node.classList?.contains('glut-menu');
  new MutationObserver((records) => {
    if (records.some((record) => [...record.addedNodes, ...record.removedNodes].some(isMenu))) changed('menu');
  }).observe(document, { childList: true, subtree: true });

  state.eventTiming = typeof PerformanceEventTiming !== 'undefined';
  if (state.eventTiming) {
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) {
        state.entries.push({ name: entry.name, startTime: entry.startTime, duration: entry.duration });
      }
    }).observe({ type: 'event', durationThreshold: 16, buffered: true });
  }

  // state.done resolves once the measure has ended: waited for from outside
  // without polling the page, whose timers would take turns with its frames.
  state.arm = (on, needs, after, bound) => {
    const armed = { on, needs, after, start: null, seen: {}, answered: false, end: null };
    state.done = new Promise((resolve, reject) => {
      armed.finished = resolve;
      armed.timer = setTimeout(() => reject(new Error(`no frame answered ${JSON.stringify(on)} within ${bound} ms`)), bound);
    });
    state.armed = armed;
    state.entries.length = 0;
  };
  // The measure: { own (ms), eventTiming (ms, or null when under 16 ms or
  // not available) }.
  state.take = () => {
    const { on, start, end, after } = state.armed;
    const event = state.entries.filter((entry) => entry.name === on.type && Math.abs(entry.startTime + after - start) < 1);
    state.armed = null;
    return { own: end - start, eventTiming: event.length > 0 ? Math.max(...event.map((entry) => entry.duration)) : null };
  };
}

// Where the benchmarks place their 20 circles (the i-th, 0 to 19), in
// canvas pixels from its top-left corner: rows of five, 120 and 110 apart.
// The input floor's "I" draws the same (bench/input_floor/floor.js).
export const circleAt = (i) => ({ x: 60 + 120 * (i % 5), y: 60 + 110 * Math.floor(i / 5) });

export function seeded(seed) {
  let s = seed >>> 0;
  return () => {
    s = (s * 1664525 + 1013904223) >>> 0;
    return s / 2 ** 32;
  };
}

// The mouse comes to rest before its button is pressed, as a person's does
// (100 ms): what the page draws for the move itself (glsketch's keyboard
// pointer follows the mouse) is on the screen by then, and not in the
// click's frame.
const REST = 100;
const rest = () => new Promise((resolve) => setTimeout(resolve, REST));
const settle = (page) => nextFrames({ page });

// One measure: arms the page, acts, waits for the frame.
async function measure(page, { on, needs, after = 0 }, act) {
  await page.evaluate((o, n, a, bound) => window.inputLatency.arm(o, n, a, bound), on, needs, after, BOUND);
  const done = () => page.evaluate(() => window.inputLatency.done);
  await act(done);
  await done();
  const result = await page.evaluate(() => window.inputLatency.take());
  await settle(page);
  return result;
}

// The inputs by mouse and keyboard: samples of click, Enter, menu and I, in
// a tab at a desktop's size. isPage: glsketch's page, whose "I" is timed on
// 20 circles, else the floor.
export async function desktopInputs(page, isPage, samples, random) {
  const box = await canvasBox({ page });
  const point = () => ({ x: box.x + 40 + random() * (box.width - 80), y: box.y + 40 + random() * (box.height - 80) });
  const draws = { needs: ['draw'] };
  const results = { click: [], Enter: [], menu: [], I: [] };
  // The keys go to the picture, as after Tab; a click leaves the focus where it was.
  await page.evaluate(() => document.getElementById('canvas').focus());
  const shiftI = async () => {
    await page.keyboard.down('Shift');
    await page.keyboard.press('I');
    await page.keyboard.up('Shift');
  };
  // Opens the menu from the keyboard (the right button would stay down in
  // WebKit's driver: tests/web/webkit.mjs) and clicks an entry; the floor
  // has a menu of its own, with the same entries.
  const chooseEntry = async (label, measured) => {
    await page.keyboard.down('Shift');
    await page.keyboard.press('F10');
    await page.keyboard.up('Shift');
    await page.waitForSelector('.glut-menu', { timeout: BOUND });
    const entry = await page.evaluate((text) => {
      const found = [...document.querySelectorAll('.glut-menu-entry')].find((e) => e.textContent === text);
      const r = found.getBoundingClientRect();
      return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
    }, label);
    await page.mouse.move(entry.x - 2, entry.y);
    await page.mouse.move(entry.x, entry.y);
    await rest();
    const click = async () => {
      await page.mouse.down();
      await page.mouse.up();
    };
    if (measured) return measure(page, { on: { type: 'mouseup', button: 0 }, needs: ['menu', 'draw'] }, click);
    await click();
    await page.waitForFunction(() => document.querySelector('.glut-menu') === null, { timeout: BOUND });
    return null;
  };

  for (let i = 0; i < samples; i++) {
    const at = point();
    await page.mouse.move(at.x, at.y);
    await rest();
    results.click.push(await measure(page, { on: { type: 'mousedown', button: 0 }, ...draws }, async () => {
      await page.mouse.down();
      await page.mouse.up();
    }));
    results.Enter.push(await measure(page, { on: { type: 'keydown', key: 'Enter' }, ...draws },
      () => page.keyboard.press('Enter')));
    results.menu.push(await chooseEntry('Erase', true));
  }
  if (isPage) {
    await chooseEntry('Circle', false);
    for (let i = 0; i < 20; i++) {
      const at = circleAt(i);
      await page.mouse.click(box.x + at.x, box.y + at.y);
    }
    for (let i = 0; i < 4; i++) await shiftI();  // 40 sides to 60, the most
    await settle(page);
  }
  for (let i = 0; i < samples; i++) {
    results.I.push(await measure(page, { on: { type: 'keydown', key: 'I' }, ...draws }, shiftI));
  }
  return results;
}

// The inputs by touch: samples of tap and long press, in a tab at a phone's size.
export async function touchInputs(page, samples, random) {
  const box = await canvasBox({ page });
  const point = () => ({ x: box.x + 30 + random() * (box.width - 60), y: box.y + 30 + random() * (box.height - 60) });
  const results = { tap: [], 'long press': [] };
  for (let i = 0; i < samples; i++) {
    const at = point();
    results.tap.push(await measure(page, { on: { type: 'pointerup', pointerType: 'touch' }, needs: ['draw'] },
      async () => (await page.touchscreen.touchStart(at.x, at.y)).end()));
    const held = point();
    let finger = null;
    results['long press'].push(await measure(page,
      { on: { type: 'pointerdown', pointerType: 'touch' }, needs: ['menu'], after: LONG_PRESS },
      async (done) => {
        finger = await page.touchscreen.touchStart(held.x, held.y);
        await done();
        await finger.end();
      }));
    // A tap off the menu closes it, and places nothing.
    const off = { x: box.x + 5, y: box.y + box.height - 5 };
    await (await page.touchscreen.touchStart(off.x, off.y)).end();
    await page.waitForFunction(() => document.querySelector('.glut-menu') === null, { timeout: BOUND });
    await settle(page);
  }
  return results;
}

// Long presses by a pen, for a browser whose driver sends no touch but a
// pen's landing (penLanding): WebKit's pen lifts as a click alone, with no
// pointerup, so a pen's tap cannot be timed there, and lands only once in a
// tab.
// tab: { page, record }, as tests/web/tab.mjs's operations take it.
export async function penLongPresses(tab, samples, random) {
  const { page } = tab;
  const box = await canvasBox(tab);
  const pen = await penOver(tab);
  const results = { 'long press': [] };
  for (let i = 0; i < samples; i++) {
    const x = 30 + random() * (box.width - 60);
    const y = 30 + random() * (box.height - 60);
    await pen.move(x, y);
    results['long press'].push(await measure(page,
      { on: { type: 'pointerdown', pointerType: 'pen' }, needs: ['menu'], after: LONG_PRESS },
      async (done) => {
        await pen.down();
        await done();
        await pen.up();
      }));
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => document.querySelector('.glut-menu') === null, { timeout: BOUND });
    await settle(page);
  }
  return results;
}

export const PHONE = phone(412, 915);

// The p-th percentile (0–100) of values by the nearest rank.
export function percentile(values, p) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.max(0, Math.ceil(p / 100 * sorted.length) - 1))];
}

// Event Timing's percentile: entries under 16 ms are missing (null), and sort first.
export function eventTimingPercentile(values, p) {
  const value = percentile(values.map((v) => (v === null ? -1 : v)), p);
  return value < 0 ? '<16' : value.toFixed(0);
}

// In glsketch's page: count random left clicks, keys and menu choices, given
// as the browser gives them to the page's listeners (events dispatched on the
// canvas, the menu's entries and the window), a frame drawn after every 20.
// The sequence is seeded once and goes on from call to call. Resolves to the
// page's WebAssembly memory and its number of elements after them, not
// counting the picture's description, an item a shape (at most 20), which
// follows the picture rather than the work. Run a
// thousand at a time: a script that runs longer than 30 s is ended by
// WebKit's driver, as on a loaded machine 10,000 can.
export async function randomInputs(page, seed, count) {
  let done = 0;
  let reading;
  do {
    const now = Math.min(1000, count - done);
    reading = await randomInputsOnce(page, seed, now);
    done += now;
  } while (done < count);
  return reading;
}

function randomInputsOnce(page, seed, count) {
  return page.evaluate(async (seedValue, total) => {
    window.randomInputsState ??= seedValue >>> 0;
    const random = () => {
      window.randomInputsState = (window.randomInputsState * 1664525 + 1013904223) >>> 0;
      return window.randomInputsState / 2 ** 32;
    };
    const canvas = document.getElementById('canvas');
    const frame = () => new Promise((resolve) => requestAnimationFrame(() => resolve()));
    const mouse = (target, type, button, x, y) => target.dispatchEvent(new MouseEvent(type,
      { bubbles: true, cancelable: true, composed: true, button, buttons: type === 'mousedown' ? 1 << button : 0, clientX: x, clientY: y }));
    const keys = ['I', 'i', 'a', 'Enter', 'ArrowLeft', 'ArrowUp'];
    const key = (name) => {
      const code = name.length === 1 ? name.toUpperCase().charCodeAt(0) : { Enter: 13, ArrowLeft: 37, ArrowUp: 38 }[name];
      for (const type of ['keydown', 'keypress', 'keyup']) {
        canvas.dispatchEvent(new KeyboardEvent(type, { bubbles: true, cancelable: true, key: name, keyCode: code,
          charCode: type === 'keypress' ? name.charCodeAt(0) : 0, shiftKey: name === 'I' }));
      }
    };
    canvas.focus();
    for (let step = 1; step <= total; step++) {
      const box = canvas.getBoundingClientRect();
      const x = box.left + random() * box.width;
      const y = box.top + random() * box.height;
      const kind = random();
      if (kind < 0.5) {
        mouse(canvas, 'mousedown', 0, x, y);
        mouse(canvas, 'mouseup', 0, x, y);
      } else if (kind < 0.8) {
        key(keys[Math.floor(random() * keys.length)]);
      } else {
        // The right button's menu, and an entry clicked: a colour, a shape or Erase.
        mouse(canvas, 'mousedown', 2, x, y);
        mouse(canvas, 'mouseup', 2, x, y);
        const entries = (menu) => [...menu.querySelectorAll('.glut-menu-entry[role=menuitem]')]
          .filter((entry) => entry.textContent !== 'Quit');
        const pick = (menu) => {
          const list = entries(menu);
          return list[Math.floor(random() * list.length)];
        };
        let entry = pick(document);
        if (entry?.getAttribute('aria-haspopup')) {
          mouse(entry, 'mousedown', 0, x, y);
          mouse(entry, 'mouseup', 0, x, y);
          entry = pick([...document.querySelectorAll('.glut-menu')].at(-1));
        }
        if (!entry) throw new Error('no menu opened on the right button');
        mouse(entry, 'mousedown', 0, x, y);
        mouse(entry, 'mouseup', 0, x, y);
        if (document.querySelector('.glut-menu')) throw new Error('a menu stayed open after its entry was clicked');
      }
      if (step % 20 === 0) await frame();
    }
    await frame();
    const described = document.querySelectorAll('#contents-shapes > *').length;
    return { wasm: wasmMemory.buffer.byteLength, elements: document.getElementsByTagName('*').length - described };
  }, seed, count);
}
