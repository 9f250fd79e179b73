// Measures glsketch's page against the floor page (bench/web_floor.cpp) and
// the legacy page (GLSKETCH_WEB_LEGACY_GL, on emscripten's legacy GL
// emulation), in the browsers the page's tests use, driven as they drive them
// (tests/web/browsers.mjs, tests/web/tab.mjs): the bytes of each page, the
// first frame, what the service worker costs and saves (workerCosts), the
// cost of a frame, and input to pixels and memory (web_input.mjs).
// docs/performance.md says what each figure means and how it is timed; start
// reading at the loop at the end.
//
// Each part takes the two pages in turn, the other first each round, each
// load in a tab of its own at an address of its own. It prints medians over
// the rounds, their min–max and the ratios, and keeps every sample for
// bench/pictures.py (bench_data.mjs). GLSKETCH_BENCH_WEB=first,worker,frame,
// input,memory picks some of the parts.
//
// What is timed is marked by a script put first in the <head> of every page
// measured, as the tests' server puts scripts first (serveFor), in every
// browser alike: a file of the page's own address, fetched before the page's
// scripts. A browser whose console is read from the page has the tests'
// console-watch.js first in all its pages too.
//
//   node bench/web_measure.mjs PAGE_FOLDER FLOOR_FOLDER LEGACY_FOLDER [ROUNDS [BROWSER...]]   (bench/run.sh web)
import { cpSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { gzipSync } from 'node:zlib';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { BROWSERS, isFirstScript, missing, serveFor, startBrowser } from '../tests/web/browsers.mjs';
import {
  DESKTOP_VIEWPORT, choose, clickAt, heapUsed, nextFrames, noteFrames, openPage, type, waitForProgram,
} from '../tests/web/tab.mjs';
import {
  PHONE, circleAt, desktopInputs, eventTimingPercentile, markInputs, penLongPresses, percentile, randomInputs, seeded,
  touchInputs,
} from './web_input.mjs';
import { keep, saveKept } from './bench_data.mjs';

const [pageFolder, floorFolder, legacyFolder, roundsArgument, ...browserNames] = process.argv.slice(2);
const unknown = browserNames.filter((name) => !(name in BROWSERS));
if (!pageFolder || !floorFolder || !legacyFolder || unknown.length > 0) {
  console.error('usage: node bench/web_measure.mjs PAGE_FOLDER FLOOR_FOLDER LEGACY_FOLDER [ROUNDS [BROWSER...]]\n' +
    `  BROWSER: ${Object.keys(BROWSERS).join(', ')} (default all)`);
  process.exit(2);
}
const rounds = Number(roundsArgument ?? 9);
const browsers = browserNames.length > 0 ? browserNames : Object.keys(BROWSERS);
// What to measure (GLSKETCH_BENCH_WEB, a list with commas; all by default).
const PARTS = ['first', 'worker', 'frame', 'input', 'memory'];
const parts = new Set((process.env.GLSKETCH_BENCH_WEB ?? PARTS.join(',')).split(','));
if ([...parts].some((part) => !PARTS.includes(part))) {
  console.error(`GLSKETCH_BENCH_WEB: a list of ${PARTS.join(', ')}`);
  process.exit(2);
}
// Every page measured here is cross-origin isolated, where a browser's
// performance.now() is then finer (Chromium's, Firefox's): its server sends
// these headers, which the page served otherwise (scripts/web.sh, the disk)
// does not have. Each browser's clock step is printed as measured.
const ISOLATED = { 'Cross-Origin-Opener-Policy': 'same-origin', 'Cross-Origin-Embedder-Policy': 'require-corp' };
const serve = (record, folder, options = {}) => serveFor(record, folder, { ...options, headers: ISOLATED });

// The floor of input to pixels: a page of its own, beside this file.
const INPUT_FLOOR = fileURLToPath(new URL('input_floor', import.meta.url));

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

// Notes the time of the page's first clear, its first frame, in the page's
// own clock, which starts at navigation. Run before the page's own scripts.
function markFirstFrame() {
  const clear = WebGLRenderingContext.prototype.clear;
  WebGLRenderingContext.prototype.clear = function (mask) {
    if (window.firstFrame === undefined) window.firstFrame = performance.now();
    return clear.call(this, mask);
  };
}

// Loads the page of folder in a new tab, served at an address of its own, so
// that nothing of an earlier load is kept, the page's service worker and its
// cache included: each load is a first visit. Resolves to the files fetched
// and the time of the first frame (ms after navigation).
async function load(browser, folder) {
  const server = await serve(browser.record, path.resolve(folder), { first: [markFirstFrame] });
  try {
    return await loadFrom(browser, server.url);
  } finally {
    await server.close();
  }
}

// The page at url, served with markFirstFrame first; afterFrame(page), when
// given, is waited for before the tab closes.
async function loadFrom(browser, url, afterFrame = null) {
  const page = await browser.browser.newPage();
  await page.setViewport(DESKTOP_VIEWPORT);
  const files = [];
  page.on('request', (request) => files.push(new URL(request.url()).pathname));
  await page.goto(url);
  await page.waitForFunction(() => window.firstFrame !== undefined, { timeout: 30000 });
  const firstFrame = await page.evaluate(() => window.firstFrame);
  if (afterFrame) await afterFrame(page);
  await page.close();
  // Not the page's: the scripts this benchmark puts first.
  return { files: files.filter((file) => !isFirstScript(file)), firstFrame };
}

// Opens the page, places 20 circles of 60 sides, and times frames in it:
// resolves to { redraw, burst } in ms, each the median of its repetitions.
async function frameCost(browser, url) {
  const tab = await openPage(browser, url);
  await choose(tab, 'Circle');
  for (let i = 0; i < 20; i++) {
    const at = circleAt(i);
    await clickAt(tab, at.x, at.y);
  }
  await type(tab, 'IIII');  // 40 sides to 60
  // The frame timed is the one asked for only if every click and key reached
  // the program (in WebKit the menu's right button stays down: webkit.mjs).
  const reached = await tab.page.evaluate(() => ({
    presses: window.mouseCalls.filter(({ button, state }) => button === 0 && state === 0).length,
    keys: window.keyCalls.filter((key) => key === 'I'.charCodeAt(0)).length,
  }));
  if (reached.presses !== 20 || reached.keys !== 4) {
    throw new Error(`${JSON.stringify(reached)} reached the program, not 20 left presses and 4 "I": no frame of 20 circles of 60 sides to time`);
  }
  const cost = await tab.page.evaluate(() => {
    const display = getWasmTableEntry(GLUT.displayFunc);
    const gl = Module.ctx;
    const pixel = new Uint8Array(4);
    const frame = () => {
      display();
      gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel);
    };
    const middle = (values) => values.sort((a, b) => a - b)[values.length >> 1];
    const time = (work) => {
      const start = performance.now();
      work();
      return performance.now() - start;
    };
    for (let i = 0; i < 10; i++) frame();  // warm-up, not counted
    // Ten frames a sample, as Firefox's clock has a coarse grain; the frames
    // issued are waited for after each sample, untimed.
    const issued = [];
    const drawn = [];
    for (let i = 0; i < 15; i++) {
      issued.push(time(() => {
        for (let j = 0; j < 10; j++) display();
      }) / 10);
      gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel);
      drawn.push(time(() => {
        for (let j = 0; j < 10; j++) frame();
      }) / 10);
    }
    const bursts = [];
    for (let burst = 0; burst < 5; burst++) {
      bursts.push(time(() => {
        for (let i = 0; i < 20; i++) {
          _glutReshapeWindow(640 - 7 * i, 480 + 5 * i);
          frame();
        }
      }));
    }
    _glutReshapeWindow(640, 480);
    return { issued: middle(issued), drawn: middle(drawn), burst: middle(bursts) };
  });
  cost.clockStep = (await tab.page.evaluate(clockOf)).step;
  await tab.page.close();
  return cost;
}

// In a page: its clock's smallest step (ms), which every time measured there
// is counted in, and whether the page is cross-origin isolated.
function clockOf() {
  let step = Infinity;
  for (let i = 0; i < 20; i++) {
    const start = performance.now();
    let now = start;
    while (now === start) now = performance.now();
    step = Math.min(step, now - start);
  }
  return { step, isolated: window.crossOriginIsolated === true };
}

// The browser's clock in glsketch's page, as the benchmark serves it:
// printed, and resolved to ({ step, isolated }).
async function printClock(browser, url) {
  const page = await browser.browser.newPage();
  await page.goto(url);
  const { step, isolated } = await page.evaluate(clockOf);
  await page.close();
  console.log(`${browser.record.name}: performance.now() steps by ${step.toFixed(3)} ms, ` +
    `the page ${isolated ? 'cross-origin isolated' : 'not cross-origin isolated'}`);
  return { step, isolated };
}

function sizes(folder, files) {
  const rows = files.map((file) => {
    const bytes = readFileSync(path.join(folder, file === '/' ? 'index.html' : file));
    return { file: file === '/' ? '/ (index.html)' : file, raw: bytes.length, gzip: gzipSync(bytes, { level: 9 }).length };
  });
  const total = rows.reduce((sum, row) => ({ raw: sum.raw + row.raw, gzip: sum.gzip + row.gzip }), { raw: 0, gzip: 0 });
  return { rows, total };
}

const range = (values, digits = 0) =>
  `${Math.min(...values).toFixed(digits)}–${Math.max(...values).toFixed(digits)}`;

// "label: name a ms (min–max), name b ms (min–max), ratio r (min–max over rounds)"
function compare(label, [nameA, valuesA], [nameB, valuesB], digits) {
  const ratios = valuesA.map((value, i) => value / valuesB[i]);
  console.log(`${label}, median of ${valuesA.length}: ${nameA} ${median(valuesA).toFixed(digits)} ms ` +
    `(${range(valuesA, digits)}), ${nameB} ${median(valuesB).toFixed(digits)} ms (${range(valuesB, digits)}), ` +
    `ratio of medians ${(median(valuesA) / median(valuesB)).toFixed(2)}, ` +
    `ratio per round ${median(ratios).toFixed(2)} (${range(ratios, 2)})`);
}

// Navigation to the first frame, glsketch's page against the floor's, and
// the bytes each transfers.
async function firstFrames(browser) {
  const { name } = browser.record;
  const folders = { page: pageFolder, floor: floorFolder };
  await load(browser, pageFolder);  // the browser's own warm-up, not counted
  const times = { page: [], floor: [] };
  let files = null;
  for (let round = 0; round < rounds; round++) {
    // Each round the other page first, so that neither always follows the other.
    const order = round % 2 ? ['floor', 'page'] : ['page', 'floor'];
    for (const which of order) {
      const { files: fetched, firstFrame } = await load(browser, folders[which]);
      if (which === 'page') files ??= fetched;
      times[which].push(firstFrame);
    }
  }
  if (name === browsers[0]) {
    console.log(`bytes: the files ${name} asked for`);
    for (const [label, folder] of [['glsketch', pageFolder], ['floor', floorFolder], ['legacy', legacyFolder]]) {
      const { rows, total } = sizes(folder, files);
      console.log(`${label}: bytes transferred, raw / gzip -9`);
      for (const row of rows) console.log(`  ${row.file.padEnd(18)} ${String(row.raw).padStart(7)} ${String(row.gzip).padStart(7)}`);
      console.log(`  ${'total'.padEnd(18)} ${String(total.raw).padStart(7)} ${String(total.gzip).padStart(7)}`);
    }
    const program = (folder) => sizes(folder, ['/glsketch.js']).total.gzip;
    console.log(`the program, glsketch.js, gzip -9: glsketch / floor ${(program(pageFolder) / program(floorFolder)).toFixed(3)}, ` +
      `legacy / floor ${(program(legacyFolder) / program(floorFolder)).toFixed(3)}`);
    keep(name, 'weight', { glsketch: program(pageFolder), floor: program(floorFolder), legacy: program(legacyFolder) });
  }
  keep(name, 'first', { glsketch: times.page, floor: times.floor });
  compare(`${name}: navigation to first frame`, ['glsketch', times.page], ['floor', times.floor], 0);
}

// The cost of a frame, glsketch's page against the legacy page.
async function frameCosts(browser, pageUrl, legacyUrl) {
  const { name } = browser.record;
  const cost = { page: [], legacy: [] };
  for (let round = 0; round < rounds; round++) {
    const order = round % 2 ? ['legacy', 'page'] : ['page', 'legacy'];
    for (const which of order) {
      cost[which].push(await frameCost(browser, which === 'page' ? pageUrl : legacyUrl));
    }
  }
  const step = Math.min(...[...cost.page, ...cost.legacy].map((c) => c.clockStep));
  console.log(`${name}: the page's clock steps by ${step.toFixed(3)} ms (a sample is 10 redraws)`);
  keep(name, 'frame', { glsketch: cost.page, legacy: cost.legacy, clock_step: step });
  compare(`${name}: redraw of 20 circles of 60 sides, issued`, ['glsketch', cost.page.map((c) => c.issued)],
    ['legacy', cost.legacy.map((c) => c.issued)], 2);
  compare(`${name}: redraw of 20 circles of 60 sides, drawn`, ['glsketch', cost.page.map((c) => c.drawn)],
    ['legacy', cost.legacy.map((c) => c.drawn)], 2);
  compare(`${name}: burst of 20 resizes, each with its redraw`, ['glsketch', cost.page.map((c) => c.burst)],
    ['legacy', cost.legacy.map((c) => c.burst)], 1);
}

// What the service worker costs a first visit and saves a second, in the
// browsers that keep a worker from one tab to the next (each WebKit page is
// a MiniBrowser of its own). The page as served against a copy without its
// worker (no service-worker.js: the page's registration fails, and it works
// as from the disk), each round the other first, at an address of its own;
// the server lets the browser store the files but asks it to check them each
// time (no-cache). A visit is a new tab; the second is to the same address.
async function workerCosts(browser) {
  const { name } = browser.record;
  const bare = mkdtempSync(path.join(tmpdir(), 'glsketch-bench-'));
  cpSync(pageFolder, bare, { recursive: true });
  rmSync(path.join(bare, 'service-worker.js'));
  const times = { with: { first: [], second: [] }, without: { first: [], second: [] } };
  // Each tab closes with the worker active, its files kept; or the page
  // loaded, with none.
  const visit = async (url, registered) => (await loadFrom(browser, url, (page) => (registered ?
    page.waitForFunction(async () => (await navigator.serviceWorker.getRegistration())?.active?.state === 'activated',
      { timeout: 30000, polling: 50 }) :
    page.waitForFunction(() => document.readyState === 'complete', { timeout: 30000 })))).firstFrame;
  try {
    for (let round = 0; round < rounds; round++) {
      const order = round % 2 ? ['without', 'with'] : ['with', 'without'];
      for (const which of order) {
        const server = await serve(browser.record, which === 'with' ? path.resolve(pageFolder) : bare,
          { stored: true, first: [markFirstFrame] });
        try {
          times[which].first.push(await visit(server.url, which === 'with'));
          times[which].second.push(await visit(server.url, which === 'with'));
        } finally {
          await server.close();
        }
      }
    }
  } finally {
    rmSync(bare, { recursive: true, force: true });
  }
  keep(name, 'worker', times);
  const kept = sizes(pageFolder, workerOf(pageFolder));
  console.log(`${name}: the worker keeps ${kept.rows.length} files, ${kept.total.raw} bytes (${kept.total.gzip} gzip -9), ` +
    'fetched again once the page has loaded on a first visit');
  compare(`${name}: first visit, navigation to first frame`, ['with the worker', times.with.first],
    ['without', times.without.first], 0);
  compare(`${name}: second visit, navigation to first frame`, ['with the worker', times.with.second],
    ['without', times.without.second], 0);
}

// The files the built worker keeps, as addresses ('/glsketch.js', ...).
function workerOf(folder) {
  const worker = readFileSync(path.join(folder, 'service-worker.js'), 'utf8');
  const list = worker.match(/^const FILES = \[(.*)\];$/m);
  if (!list) throw new Error('service-worker.js has no list of FILES');
  return [...list[1].matchAll(/'([^']+)'/g)].map(([, file]) => `/${file}`);
}

// A tab at url, served with markInputs first (servedForInputs), once it has
// drawn: glsketch's page once the program has set its title and callbacks.
// Resolves to puppeteer's page, or the page that stands in for it.
async function openForInputs(browser, url, isPage, viewport) {
  const page = await browser.browser.newPage();
  await page.setViewport(viewport);
  await page.goto(url);
  await page.waitForFunction(() => window.inputLatency !== undefined && document.readyState === 'complete',
    { timeout: 30000 });
  // Not waitForStart: its watchers would lie on the path timed.
  await (isPage ? waitForProgram : nextFrames)({ page });
  return page;
}

const servedForInputs = (browser, folder) => serve(browser.record, path.resolve(folder), { first: [noteFrames, markInputs] });

// A row's 98th percentile rests on its few largest samples: each row has at
// least ROW_SAMPLES, from at least TAB_SAMPLES of each input in a tab (the
// first long press of a tab against its tenth) or, with no touch, a pen's
// long press in each of as many tabs.
const ROW_SAMPLES = 120;
const TAB_SAMPLES = 10;
const perTab = Math.max(TAB_SAMPLES, Math.ceil(ROW_SAMPLES / rounds));
const penTabs = Math.ceil(ROW_SAMPLES / rounds);

// Input to pixels, glsketch's page against the input floor: in each round a
// tab of each in turn, the other first each round, perTab of each input in
// each; touch where the browser's driver sends it, else a pen's long press
// where its landing is a pen's. Each sample keeps its round and its place in
// its tab. clock: the page's clock, as printClock measured it.
async function inputLatencies(browser, clock) {
  const { name, can } = browser.record;
  const served = {};
  for (const [which, folder] of [['page', pageFolder], ['floor', INPUT_FLOOR]]) {
    served[which] = await servedForInputs(browser, folder);
  }
  const { touch, penLanding } = can;
  const samples = { page: {}, floor: {} };
  const add = (which, round, results) => {
    for (const [kind, values] of Object.entries(results)) {
      (samples[which][kind] ??= []).push(...values.map((value, place) => ({ ...value, round, place })));
    }
  };
  let eventTiming = false;
  try {
    for (let round = 0; round < rounds; round++) {
      const order = round % 2 ? ['floor', 'page'] : ['page', 'floor'];
      for (const which of order) {
        const isPage = which === 'page';
        const random = seeded(1000 + round);
        let page = await openForInputs(browser, served[which].url, isPage, DESKTOP_VIEWPORT);
        eventTiming = await page.evaluate(() => window.inputLatency.eventTiming);
        add(which, round, await desktopInputs(page, isPage, perTab, random));
        await page.close();
        if (touch) {
          page = await openForInputs(browser, served[which].url, isPage, PHONE);
          add(which, round, await touchInputs(page, perTab, random));
          await page.close();
          continue;
        }
        for (let i = 0; penLanding && i < penTabs; i++) {
          page = await openForInputs(browser, served[which].url, isPage, DESKTOP_VIEWPORT);
          add(which, round, await penLongPresses({ page, record: browser.record }, 1, random));
          await page.close();
        }
      }
    }
  } finally {
    for (const server of Object.values(served)) await server.close();
  }
  console.log(`${name}: input to the end of its first frame, ms, ${rounds} round${rounds === 1 ? '' : 's'} of ${perTab} of each input ` +
    `on each page; our own measure${eventTiming ? ', and Event Timing\'s duration (to the frame presented; ' +
      'under 16 ms it gives none: "<16")' : ' (no Event Timing API here)'}` +
    (touch ? '' : `; no tap: ${missing(browser.record, 'touch')}` + (penLanding ? `; the long press by a pen, once in ` +
      `each of ${penTabs} tabs a round, as its pen lands only once in a tab` : `; no pen: ${missing(browser.record, 'penLanding')}`)));
  keep(name, 'input', { glsketch: samples.page, floor: samples.floor, clock_step: clock.step });
  // The p98 halves: the 98th percentile of the first half of the rounds and
  // of the second, how far it moves with the same pages.
  console.log('  (p98 halves: of the first and the second half of the rounds)');
  const header = ['input', 'n', 'page median', 'floor median', 'page p98', 'floor p98', 'p98 ratio', 'median diff',
    'page p98 halves', 'floor p98 halves'];
  if (eventTiming) header.push('ET page med/p98', 'ET floor med/p98');
  console.log(`  ${header.join(' | ')}`);
  for (const kind of Object.keys(samples.page)) {
    const own = (which, only = () => true) => samples[which][kind].filter(only).map((s) => s.own);
    const [pm, fm] = ['page', 'floor'].map((w) => median(own(w)));
    const [p98, f98] = ['page', 'floor'].map((w) => percentile(own(w), 98));
    const halves = (which) => [(s) => s.round < rounds / 2, (s) => s.round >= rounds / 2]
      .map((only) => percentile(own(which, only), 98)?.toFixed(1) ?? '-').join(' / ');
    const row = [kind, own('page').length, pm.toFixed(1), fm.toFixed(1), p98.toFixed(1), f98.toFixed(1),
      (p98 / f98).toFixed(2), (pm - fm).toFixed(1), halves('page'), halves('floor')];
    if (eventTiming) {
      for (const which of ['page', 'floor']) {
        const et = samples[which][kind].map((s) => s.eventTiming);
        row.push(kind === 'long press' ? 'n/a' : `${eventTimingPercentile(et, 50)}/${eventTimingPercentile(et, 98)}`);
      }
    }
    console.log(`  ${row.join(' | ')}`);
  }
  // The first long press of each tab, where the page lays its first menu
  // out, against the tenth.
  const atPlace = (which, place) => samples[which]['long press']?.filter((s) => s.place === place).map((s) => s.own) ?? [];
  const tenth = TAB_SAMPLES - 1;
  if (atPlace('page', tenth).length === 0) {
    console.log(`${name}: long press: one a tab, each the first of its tab (no tenth to compare)`);
  } else {
    const told = (values) => `${median(values).toFixed(1)} (max ${Math.max(...values).toFixed(1)}, ${values.length} tabs)`;
    console.log(`${name}: long press, the first of a tab against the tenth, median: ` +
      ['page', 'floor'].map((w) => `${w} ${told(atPlace(w, 0))} against ${told(atPlace(w, tenth))}`).join('; '));
  }
}

// The page's memory after 10,000 random inputs against after its first
// frame, and after 1,000 and 20,000: what grows with the work grows from
// 1,000 to 10,000 to 20,000, past the warm-up of the first thousand.
// WebAssembly's memory and the page's elements in every browser; the
// JavaScript heap, collected first, where the browser tells it.
async function memoryAfterInputs(browser) {
  const { name, can } = browser.record;
  const served = await servedForInputs(browser, pageFolder);
  try {
    const page = await openForInputs(browser, served.url, true, DESKTOP_VIEWPORT);
    const heap = async () => (can.heap ? heapUsed({ page, record: browser.record }) : null);
    const readings = [];
    let done = 0;
    for (const upTo of [0, 1000, 10000, 20000]) {
      const reading = await randomInputs(page, 39, upTo - done);
      readings.push({ inputs: upTo, ...reading, heap: await heap() });
      done = upTo;
    }
    await page.close();
    keep(name, 'memory', { readings });
    const mb = (bytes) => (bytes / 2 ** 20).toFixed(2);
    const row = (what, format) => readings.map((r) => format(r[what])).join(', ');
    console.log(`${name}: memory after 0 (the first frame), 1,000, 10,000 and 20,000 random clicks, keys and menu choices ` +
      `(seed 39): WebAssembly ${row('wasm', mb)} MiB; elements ${row('elements', String)}; JavaScript heap, collected: ` +
      (readings[0].heap === null ? `not told: ${missing(browser.record, 'heap')}` : `${row('heap', mb)} MiB`));
  } finally {
    await served.close();
  }
}

for (const name of browsers) {
  const record = BROWSERS[name];
  const page = await serve(record, path.resolve(pageFolder));
  const legacy = await serve(record, path.resolve(legacyFolder));
  let browser = null;
  try {
    browser = await startBrowser(name);
    const clock = await printClock(browser, page.url);
    if (parts.has('first')) await firstFrames(browser);
    if (parts.has('worker')) {
      if (record.can.storeOutlivesTabs) await workerCosts(browser);
      else console.log(`${name}: the worker not measured: ${missing(record, 'storeOutlivesTabs')}`);
    }
    if (parts.has('frame')) await frameCosts(browser, page.url, legacy.url);
    if (parts.has('input')) await inputLatencies(browser, clock);
    if (parts.has('memory')) await memoryAfterInputs(browser);
  } finally {
    await browser?.close();
    await page.close();
    await legacy.close();
  }
  saveKept();
}
