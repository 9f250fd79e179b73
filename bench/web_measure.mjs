// Measures glsketch's page against the floor page (bench/web_floor.cpp, the
// same page around a GLUT program that only clears), in Debian's chromium
// and firefox-esr (tests/web/browsers.mjs):
//
// - the bytes a browser transfers for each page, file by file, raw and as a
//   server compressing with gzip -9 would send them;
// - the time from navigation to the first frame: the page's first glClear
//   (WebGL's clear), in the page's own clock, which starts at navigation.
//   Each browser loads the two pages in turn, ROUNDS times each, in a tab of
//   its own with nothing cached, so both see the same load; the medians and
//   their ratio are printed.
//
//   node bench/web_measure.mjs PAGE_FOLDER FLOOR_FOLDER [ROUNDS]   (bench/run.sh web)
import { readFileSync } from 'node:fs';
import { gzipSync } from 'node:zlib';
import path from 'node:path';
import { BROWSERS, serveFolder, startBrowser } from '../tests/web/browsers.mjs';

const [pageFolder, floorFolder, roundsArgument] = process.argv.slice(2);
if (!pageFolder || !floorFolder) {
  console.error('usage: node bench/web_measure.mjs PAGE_FOLDER FLOOR_FOLDER [ROUNDS]');
  process.exit(2);
}
const rounds = Number(roundsArgument ?? 9);

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

// Loads the page in a new tab; resolves to the files fetched and the time of
// the first frame (ms after navigation).
async function load(browser, url) {
  const tab = await browser.newPage();
  await tab.setViewport({ width: 1024, height: 768, deviceScaleFactor: 1 });
  await tab.evaluateOnNewDocument(() => {
    const clear = WebGLRenderingContext.prototype.clear;
    WebGLRenderingContext.prototype.clear = function (mask) {
      if (window.firstFrame === undefined) window.firstFrame = performance.now();
      return clear.call(this, mask);
    };
  });
  const files = [];
  tab.on('request', (request) => files.push(new URL(request.url()).pathname));
  await tab.goto(url);
  await tab.waitForFunction(() => window.firstFrame !== undefined, { timeout: 30000 });
  const firstFrame = await tab.evaluate(() => window.firstFrame);
  await tab.close();
  return { files, firstFrame };
}

function sizes(folder, files) {
  const rows = files.map((file) => {
    const bytes = readFileSync(path.join(folder, file === '/' ? 'index.html' : file));
    return { file: file === '/' ? '/ (index.html)' : file, raw: bytes.length, gzip: gzipSync(bytes, { level: 9 }).length };
  });
  const total = rows.reduce((sum, row) => ({ raw: sum.raw + row.raw, gzip: sum.gzip + row.gzip }), { raw: 0, gzip: 0 });
  return { rows, total };
}

const page = await serveFolder(path.resolve(pageFolder));
const floor = await serveFolder(path.resolve(floorFolder));
try {
  for (const name of Object.keys(BROWSERS)) {
    const browser = await startBrowser(name);
    try {
      await load(browser.browser, page.url);  // the browser's own warm-up, not counted
      const times = { page: [], floor: [] };
      let files = null;
      for (let round = 0; round < rounds; round++) {
        const glsketch = await load(browser.browser, page.url);
        files ??= glsketch.files;
        times.page.push(glsketch.firstFrame);
        times.floor.push((await load(browser.browser, floor.url)).firstFrame);
      }
      if (name === Object.keys(BROWSERS)[0]) {
        for (const [label, folder] of [['glsketch', pageFolder], ['floor', floorFolder]]) {
          const { rows, total } = sizes(folder, files);
          console.log(`${label}: bytes transferred, raw / gzip -9`);
          for (const row of rows) console.log(`  ${row.file.padEnd(18)} ${String(row.raw).padStart(7)} ${String(row.gzip).padStart(7)}`);
          console.log(`  ${'total'.padEnd(18)} ${String(total.raw).padStart(7)} ${String(total.gzip).padStart(7)}`);
        }
      }
      const pageMedian = median(times.page);
      const floorMedian = median(times.floor);
      const range = (values) => `${Math.min(...values).toFixed(0)}–${Math.max(...values).toFixed(0)}`;
      console.log(`${name}: navigation to first frame, median of ${rounds}: glsketch ${pageMedian.toFixed(0)} ms ` +
        `(${range(times.page)}), floor ${floorMedian.toFixed(0)} ms (${range(times.floor)}), ` +
        `ratio ${(pageMedian / floorMedian).toFixed(2)}`);
    } finally {
      await browser.close();
    }
  }
} finally {
  await page.close();
  await floor.close();
}
