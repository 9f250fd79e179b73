// Measures glsketch's page against the floor page (bench/web_floor.cpp, the
// same page around a GLUT program that only clears, on emscripten's own GLUT
// and WebGL) and against the legacy page (glsketch built with
// GLSKETCH_WEB_LEGACY_GL, on emscripten's legacy GL emulation, as the page was
// before web/gl11.js), in Debian's chromium and firefox-esr and in WebKit
// (WebKitGTK's MiniBrowser through WebKitWebDriver), as the page's tests drive
// them (tests/web/browsers.mjs, tests/web/webkit.mjs):
//
// - the bytes a browser transfers for each page, file by file, raw and as a
//   server compressing with gzip -9 would send them;
// - the time from navigation to the first frame: the page's first glClear
//   (WebGL's clear), in the page's own clock, which starts at navigation.
//   Each browser loads glsketch's page and the floor's in turn, ROUNDS times
//   each, in a tab of its own with nothing cached (a first visit, at an
//   address of its own), so both see the same load;
// - the cost of a frame, glsketch's page against the legacy page, in turn,
//   ROUNDS times each, with 20 circles of 60 sides placed by clicks: a
//   redraw issued (the program's display callback: its GL calls made, the
//   browser's drawing not waited for) and drawn (the same, then a one-pixel
//   readPixels, which waits for the browser to have drawn it), each the
//   median of 15 samples of 10 redraws; and a burst of 20 resizes, each the
//   program's reshape and a redraw drawn, median of 5 bursts. The page's
//   clock's step is printed beside them: Firefox's and WebKit's count in
//   whole milliseconds, so a redraw there is known to a tenth of one.
//
// Medians over the rounds, their min–max, and the ratio of the medians.
//
// WebKit's driver cannot run a script before the page's own, as puppeteer
// does in the other two: there the first clear is marked by the same script
// put first in the <head> of both pages (firstFrameCopy), a file of the
// page's own address, fetched before the page's scripts. WebKit's driver has
// no console log either, so its pages are served with the tests'
// console-watch.js first in them, both pages alike. Each of its pages is a
// MiniBrowser of its own (webkit.mjs), and so a first visit too.
//
//   node bench/web_measure.mjs PAGE_FOLDER FLOOR_FOLDER LEGACY_FOLDER [ROUNDS [BROWSER...]]   (bench/run.sh web)
import { cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { gzipSync } from 'node:zlib';
import path from 'node:path';
import { BROWSERS, serveFolder, startBrowser } from '../tests/web/browsers.mjs';
import { CONSOLE_WATCH_PATH, withConsoleWatch } from '../tests/web/webkit.mjs';
import { choose, clickAt, openPage, type } from '../tests/web/session.mjs';

const [pageFolder, floorFolder, legacyFolder, roundsArgument, ...browserNames] = process.argv.slice(2);
const unknown = browserNames.filter((name) => !(name in BROWSERS));
if (!pageFolder || !floorFolder || !legacyFolder || unknown.length > 0) {
  console.error('usage: node bench/web_measure.mjs PAGE_FOLDER FLOOR_FOLDER LEGACY_FOLDER [ROUNDS [BROWSER...]]\n' +
    `  BROWSER: ${Object.keys(BROWSERS).join(', ')} (default all)`);
  process.exit(2);
}
const rounds = Number(roundsArgument ?? 9);
const browsers = browserNames.length > 0 ? browserNames : Object.keys(BROWSERS);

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

// For WebKit, whose driver runs no script before the page's: a copy of the
// page's folder whose index.html has markFirstFrame as its first script, a
// file of its own (the page's policy lets only its own files run). Resolves
// to the copy's folder.
const FIRST_FRAME_SCRIPT = 'bench-first-frame.js';
function firstFrameCopy(folder) {
  const copy = mkdtempSync(path.join(tmpdir(), 'glsketch-bench-'));
  cpSync(folder, copy, { recursive: true });
  writeFileSync(path.join(copy, FIRST_FRAME_SCRIPT), `(${markFirstFrame})();\n`);
  const index = path.join(copy, 'index.html');
  writeFileSync(index, withConsoleWatch(readFileSync(index, 'utf8'), FIRST_FRAME_SCRIPT));
  return copy;
}

// Loads the page of folder in a new tab, served at an address of its own, so
// that nothing of an earlier load is kept, the page's service worker and its
// cache included: each load is a first visit. Resolves to the files fetched
// and the time of the first frame (ms after navigation).
async function load(name, browser, folder) {
  const server = await serveFolder(path.resolve(folder), { watchConsole: name === 'webkit' });
  try {
    return await loadFrom(name, browser, server.url);
  } finally {
    await server.close();
  }
}

async function loadFrom(name, browser, url) {
  const tab = await browser.newPage();
  await tab.setViewport({ width: 1024, height: 768, deviceScaleFactor: 1 });
  if (name !== 'webkit') await tab.evaluateOnNewDocument(markFirstFrame);
  const files = [];
  tab.on('request', (request) => files.push(new URL(request.url()).pathname));
  await tab.goto(url);
  await tab.waitForFunction(() => window.firstFrame !== undefined, { timeout: 30000 });
  const firstFrame = await tab.evaluate(() => window.firstFrame);
  await tab.close();
  // Not the page's: what this benchmark and WebKit's console watch add.
  const added = [`/${FIRST_FRAME_SCRIPT}`, CONSOLE_WATCH_PATH];
  return { files: files.filter((file) => !added.includes(file)), firstFrame };
}

// Opens the page, places 20 circles of 60 sides, and times frames in it:
// resolves to { redraw, burst } in ms, each the median of its repetitions.
async function frameCost(browser, url) {
  const session = await openPage(browser, url);
  await choose(session, 'Circle');
  for (let i = 0; i < 20; i++) await clickAt(session, 60 + 120 * (i % 5), 60 + 110 * Math.floor(i / 5));
  await type(session, 'IIII');  // 40 sides to 60
  // The frame timed is the one asked for only if every click and key reached
  // the program (in WebKit the menu's right button stays down: webkit.mjs).
  const reached = await session.page.evaluate(() => ({
    presses: window.mouseCalls.filter(({ button, state }) => button === 0 && state === 0).length,
    keys: window.keyCalls.filter((key) => key === 'I'.charCodeAt(0)).length,
  }));
  if (reached.presses !== 20 || reached.keys !== 4) {
    throw new Error(`${JSON.stringify(reached)} reached the program, not 20 left presses and 4 "I": no frame of 20 circles of 60 sides to time`);
  }
  const cost = await session.page.evaluate(() => {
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
    // The clock's smallest step, which a sample's time is counted in.
    let clockStep = Infinity;
    for (let i = 0; i < 20; i++) {
      const start = performance.now();
      let now = start;
      while (now === start) now = performance.now();
      clockStep = Math.min(clockStep, now - start);
    }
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
    return { issued: middle(issued), drawn: middle(drawn), burst: middle(bursts), clockStep };
  });
  await session.page.close();
  return cost;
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

for (const name of browsers) {
  // WebKit's pages, served with console-watch.js (see the top).
  const watchConsole = name === 'webkit';
  const copies = watchConsole ? { page: firstFrameCopy(pageFolder), floor: firstFrameCopy(floorFolder) } : null;
  const loaded = { page: copies?.page ?? pageFolder, floor: copies?.floor ?? floorFolder };
  const page = await serveFolder(path.resolve(pageFolder), { watchConsole });
  const legacy = await serveFolder(path.resolve(legacyFolder), { watchConsole });
  let browser = null;
  try {
    browser = await startBrowser(name);
    await load(name, browser.browser, loaded.page);  // the browser's own warm-up, not counted
    const times = { page: [], floor: [] };
    let files = null;
    for (let round = 0; round < rounds; round++) {
      // Each round the other page first, so that neither always follows the other.
      const order = round % 2 ? ['floor', 'page'] : ['page', 'floor'];
      for (const which of order) {
        const { files: fetched, firstFrame } = await load(name, browser.browser, loaded[which]);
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
    }
    if (name === 'webkit') {
      console.log('webkit: the first clear marked by a script first in both pages\' <head>, after console-watch.js ' +
        '(its driver runs no script before the page\'s own, and has no console log)');
    }
    compare(`${name}: navigation to first frame`, ['glsketch', times.page], ['floor', times.floor], 0);

    const cost = { page: [], legacy: [] };
    for (let round = 0; round < rounds; round++) {
      const order = round % 2 ? ['legacy', 'page'] : ['page', 'legacy'];
      for (const which of order) {
        cost[which].push(await frameCost(browser.browser, which === 'page' ? page.url : legacy.url));
      }
    }
    const step = Math.min(...[...cost.page, ...cost.legacy].map((c) => c.clockStep));
    console.log(`${name}: the page's clock steps by ${step.toFixed(3)} ms (a sample is 10 redraws)`);
    compare(`${name}: redraw of 20 circles of 60 sides, issued`, ['glsketch', cost.page.map((c) => c.issued)],
      ['legacy', cost.legacy.map((c) => c.issued)], 2);
    compare(`${name}: redraw of 20 circles of 60 sides, drawn`, ['glsketch', cost.page.map((c) => c.drawn)],
      ['legacy', cost.legacy.map((c) => c.drawn)], 2);
    compare(`${name}: burst of 20 resizes, each with its redraw`, ['glsketch', cost.page.map((c) => c.burst)],
      ['legacy', cost.legacy.map((c) => c.burst)], 1);
  } finally {
    await browser?.close();
    await page.close();
    await legacy.close();
    for (const copy of Object.values(copies ?? {})) rmSync(copy, { recursive: true, force: true });
  }
}
