// glsketch's page kept as an app. Served, its manifest is sound and the page
// installable, where the browser tells so, with icons of the sizes the
// manifest claims; once opened, it starts again and draws with its server gone;
// a new version waits for the page's next start; the worker answers for the
// page's own files only. Opened from the disk, the page registers nothing and
// asks for no manifest.
//
// Each test serves the page itself, at an address (an origin) of its own, so
// that no worker or cache of one test meets another.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { appendFileSync, cpSync, mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { PNG } from 'pngjs';
import { BROWSERS, PAGE_FOLDER, browserForTests, expectPicture as expectShown, tabPerTest } from './browsers.mjs';
import {
  COLOURS, DESKTOP_VIEWPORT, TITLE, canvasBox, choose, chooseByTouch, clickAt, hidePage, installability, lineAngle,
  nextFrames, phone, tap, type, waitForStart,
} from './tab.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const BOUND = 20000;
const PHONE = phone(390, 844);

const manifest = () => JSON.parse(readFileSync(path.join(PAGE_FOLDER, 'manifest.webmanifest'), 'utf8'));
const png = (file) => PNG.sync.read(readFileSync(path.join(PAGE_FOLDER, file)));
const pixel = (image, x, y) => image.data.readUInt32BE(4 * (y * image.width + x));  // RGBA

// The worker's version and files, as the build wrote them into it.
function workerOf(folder) {
  const text = readFileSync(path.join(folder, 'service-worker.js'), 'utf8');
  const version = text.match(/^const VERSION = '([0-9a-f]+)';$/m)?.[1];
  const files = text.match(/^const FILES = \[(.*)\];$/m)?.[1].split(', ').map((name) => name.slice(1, -1));
  assert.ok(version && files, 'the worker names no version or no files');
  return { version, files };
}

// Writes the worker for the page's files in folder as the build does
// (web/service_worker.cmake), to output.
function writeWorker(folder, files, output) {
  execFileSync('cmake', [`-DFOLDER=${folder}`, `-DFILES=${files.join(';')}`,
    `-DTEMPLATE=${path.join(root, 'web/service-worker.js')}`, `-DOUTPUT=${output}`,
    '-P', path.join(root, 'web/service_worker.cmake')]);
}

// Waits until the tab's page has a worker that is active, its files kept.
// Resolves to the worker's scope.
async function workerActive(tab) {
  return tab.page.evaluate(async (bound) => {
    const ready = navigator.serviceWorker.ready.then((registration) => registration.scope);
    const late = new Promise((resolve, reject) => setTimeout(() => reject(new Error('no worker became active')), bound));
    return Promise.race([ready, late]);
  }, BOUND);
}

// The names of the caches of the tab's origin.
const cacheNames = (tab) => tab.page.evaluate(() => caches.keys());

for (const record of Object.values(BROWSERS).filter((each) => each.can.installability)) describe(`the page installs (${record.title})`, () => {
  const browser = browserForTests(record.name);
  const tabs = tabPerTest(browser);

  test('its manifest parses without a word, and Chromium finds nothing in the way of installing it', async () => {
    const tab = await tabs.open(DESKTOP_VIEWPORT);
    await workerActive(tab);
    const { url, errors, data, installabilityErrors } = await installability(tab);
    assert.equal(url, new URL('manifest.webmanifest', browser.url).href);
    assert.deepEqual(errors, [], `${record.title} found fault with the manifest`);
    assert.deepEqual(JSON.parse(data), manifest());
    assert.deepEqual(installabilityErrors, [], 'the page is not installable');

    // The colours the browser shows around the app are the page's.
    const page = await tab.page.evaluate(() => ({
      theme: document.querySelector('meta[name=theme-color]').content,
      background: getComputedStyle(document.body).backgroundColor,
    }));
    const { theme_color: theme, background_color: background } = manifest();
    assert.equal(page.theme, theme);
    const rgb = (hex) => `rgb(${[1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16)).join(', ')})`;
    assert.equal(page.background, rgb(background));
  });

  test('the icons have the sizes the manifest claims; the maskable one draws within the safe zone', () => {
    const icons = manifest().icons;
    assert.ok(icons.some((icon) => icon.type === 'image/svg+xml' && icon.sizes === 'any'), 'no SVG icon');
    for (const size of [192, 512]) {
      assert.ok(icons.some((icon) => icon.type === 'image/png' && icon.sizes === `${size}x${size}` &&
        (icon.purpose ?? 'any') === 'any'), `no PNG icon of ${size} pixels`);
    }
    for (const icon of icons) {
      if (icon.type === 'image/svg+xml') {
        assert.match(readFileSync(path.join(PAGE_FOLDER, icon.src), 'utf8'), /<svg\b/, icon.src);
        continue;
      }
      const image = png(icon.src);
      assert.equal(`${image.width}x${image.height}`, icon.sizes, icon.src);
    }

    // A mask keeps at least the circle of 40 % of the size around the middle:
    // everything outside it is the background, opaque, and the picture lies inside.
    const maskable = icons.filter((icon) => icon.purpose === 'maskable');
    assert.equal(maskable.length, 1, 'one maskable icon');
    // iOS's home screen icon has no transparency either: it is framed like the maskable one.
    const appleLink = readFileSync(path.join(PAGE_FOLDER, 'index.html'), 'utf8')
      .match(/<link rel="apple-touch-icon" href="([^"]+)">/)?.[1];
    assert.ok(appleLink, 'the page links no apple-touch-icon');
    const apple = png(appleLink);
    assert.deepEqual([apple.width, apple.height], [180, 180], appleLink);
    for (const [file, image] of [[maskable[0].src, png(maskable[0].src)], [appleLink, apple]]) {
      const background = pixel(image, 0, 0);
      assert.equal(background & 0xff, 0xff, `${file}: the background is not opaque`);
      const middle = image.width / 2;
      let outside = 0;
      const colours = new Set();
      for (let y = 0; y < image.height; y++) {
        for (let x = 0; x < image.width; x++) {
          const value = pixel(image, x, y);
          if (value === background) continue;
          if (Math.hypot(x + 0.5 - middle, y + 0.5 - middle) > 0.4 * image.width) outside += 1;
          colours.add(value);
        }
      }
      assert.equal(outside, 0, `${file}: pixels of the picture lie outside the safe zone`);
      for (const colour of [0xff0000ff, 0x00ff00ff, 0x0000ffff, 0xffffffff]) {
        assert.ok(colours.has(colour), `${file}: the picture lacks ${colour.toString(16)}`);
      }
    }
  });
});

describe('the worker', () => {
  test('keeps every file of the page, and its version follows from their bytes alone', () => {
    const { version, files } = workerOf(PAGE_FOLDER);
    // The page's folder holds the page, and beside it only the worker and what a person reads.
    const page = readdirSync(PAGE_FOLDER).filter((file) => !['service-worker.js', 'README.md', 'CONTRIBUTING.md', 'docs', 'LICENSE.txt'].includes(file));
    assert.deepEqual([...files].sort(), page.sort());
    // Written again from the same files, elsewhere and later: the same bytes.
    const folder = mkdtempSync(path.join(tmpdir(), 'glsketch-worker-'));
    try {
      const again = path.join(folder, 'service-worker.js');
      writeWorker(PAGE_FOLDER, files, again);
      assert.ok(readFileSync(again).equals(readFileSync(path.join(PAGE_FOLDER, 'service-worker.js'))),
        'the same files gave another worker');
      // One byte more in one file: another version.
      cpSync(PAGE_FOLDER, folder, { recursive: true, force: true });
      appendFileSync(path.join(folder, 'glsketch.svg'), '\n');
      writeWorker(folder, files, again);
      assert.notEqual(workerOf(folder).version, version, 'a changed icon left the version as it was');
    } finally {
      rmSync(folder, { recursive: true, force: true });
    }
  });
});

for (const name of Object.keys(BROWSERS)) {
  describe(`${name}: the page kept`, () => {
    const browser = browserForTests(name, { hidesPage: true });
    const tabs = tabPerTest(browser);

    // Serves the page's folder (or another) at an address of its own for the
    // test's body, and ends the server after it.
    async function withServer(body, folder = PAGE_FOLDER) {
      const server = await browser.serve(folder);
      try {
        return await body(server);
      } finally {
        await server.close();
      }
    }

    // Where the browser sends no touch: clicks, the menu by mouse, and keys.
    const touch = browser.can.touch;

    test('opened once, it starts again with its server gone: the title, clicks, touch and keys', () => withServer(async (server) => {
      const tab = await tabs.open(touch ? PHONE : DESKTOP_VIEWPORT, server.url);
      await workerActive(tab);
      await server.close();
      await tab.page.reload();
      await waitForStart(tab);
      assert.equal(await tab.page.evaluate(() => document.querySelector('title').textContent), TITLE);

      const { height } = await canvasBox(tab);
      const shapes = [];
      await (touch ? tap : clickAt)(tab, 60, 60);
      shapes.push({ kind: 'Line', colour: COLOURS.Red, angle: lineAngle(0), x: 60, y: height - 60 });
      await clickAt(tab, 200, 80);
      shapes.push({ kind: 'Line', colour: COLOURS.Red, angle: lineAngle(1), x: 200, y: height - 80 });
      if (touch) await chooseByTouch(tab, 'Circle', { at: [300, 20] });
      else await choose(tab, 'Circle');
      await (touch ? tap : clickAt)(tab, 120, 220);
      await type(tab, 'iiiiiii');  // 40 sides to 5
      shapes.push({ kind: 'Circle', colour: COLOURS.Red, sides: 5, x: 120, y: height - 220 });
      await expectShown(tab, shapes, 'taps, a click and keys without the server', `${name}-offline`);
    }));

    // What a visit to the address gives: the response's status, or
    // { failed: true } for a network error. A second tab goes there, where
    // the browser tells a navigation's status. Elsewhere a second window of
    // the same browser (so of the same store and worker) shows the page's
    // icon, whose document the worker serves and controls, and fetch()es each
    // address from it: the worker's fetch handler looks only at the method
    // and the URL, so it answers a fetch as it would a navigation, and
    // fetch() rejects with a TypeError on a network error. (The page itself
    // cannot: its policy allows it no fetch().)
    async function visitor(server) {
      if (browser.can.navigationStatus) {
        return async (address) => {
          const other = await browser.browser.newPage();
          try {
            const response = await other.goto(new URL(address, server.url).href);
            return { status: response.status() };
          } catch (error) {
            return { failed: true };
          } finally {
            await other.close();
          }
        };
      }
      const other = await browser.browser.newPage({ type: 'window' });
      await other.goto(new URL('glsketch.svg', server.url).href);
      assert.equal(await other.evaluate(() => navigator.serviceWorker.controller?.state), 'activated',
        'the worker does not control the window that fetches');
      const visit = (address) => other.evaluate((url) => fetch(url).then(
        (response) => ({ status: response.status }),
        (error) => (error instanceof TypeError ? { failed: true } : { error: String(error) })), new URL(address, server.url).href);
      visit.close = () => other.close();
      return visit;
    }

    test('answers only for the page\'s own files: a missing one is no page, other addresses go to the network', () => withServer(async (server) => {
      const tab = await tabs.open(DESKTOP_VIEWPORT, server.url);
      await workerActive(tab);
      const visit = await visitor(server);
      try {
        // Online, a missing file is the server's 404, not the page.
        for (const address of ['missing.html', 'missing/', 'index.html/more']) {
          assert.deepEqual(await visit(address), { status: 404 }, address);
        }
        // With the server gone: the page's files come from the worker; a
        // missing file, another query or another name than the page's own fails.
        await server.close();
        const cases = [
          ['', { status: 200 }],
          ['index.html', { status: 200 }],
          ['glsketch.svg', { status: 200 }],
          ['page.css', { status: 200 }],
          ['missing.html', { failed: true }],
          ['missing/', { failed: true }],
          ['index.html?again', { failed: true }],
          ['page.js?v=2', { failed: true }],
          ['README.md', { failed: true }],
        ];
        for (const [address, expected] of cases) {
          assert.deepEqual(await visit(address), expected, `"${address}" with the server gone`);
        }
      } finally {
        await visit.close?.();
      }
    }));

    // The page started anew, its last tab closed: where the browser's store
    // does not outlive its tabs, a window of the same browser stays open in
    // between (webkit.mjs), as a browser stays open.
    test('a new version is fetched in the background and used from the next start, its old cache gone', async () => {
      const folder = mkdtempSync(path.join(tmpdir(), 'glsketch-new-version-'));
      try {
        // The same page with a changed style, built into a new worker as the build does.
        cpSync(PAGE_FOLDER, folder, { recursive: true });
        appendFileSync(path.join(folder, 'page.css'), '\nh1 { color: rgb(0, 102, 0); }\n');
        const old = workerOf(PAGE_FOLDER);
        writeWorker(folder, old.files, path.join(folder, 'service-worker.js'));
        const next = workerOf(folder);
        assert.notEqual(next.version, old.version, 'a changed file left the version as it was');
        const headingColour = (tab) => tab.page.$eval('h1', (h1) => getComputedStyle(h1).color);

        await withServer(async (server) => {
          // The first visit keeps the files; the next start runs on them.
          let tab = await tabs.open(DESKTOP_VIEWPORT, server.url);
          await workerActive(tab);
          const kept = browser.can.storeOutlivesTabs ? null : await browser.browser.newPage({ type: 'window' });
          try {
            await tabs.close();
            const workerAsked = () => server.asked.filter((file) => file === '/service-worker.js').length;
            const askedBefore = workerAsked();
            tab = await tabs.open(DESKTOP_VIEWPORT, server.url);
            const shapes = [];
            await clickAt(tab, 100, 100);
            shapes.push({ kind: 'Line', colour: COLOURS.Red, angle: lineAngle(0), x: 100, y: 380 });
            await tab.page.evaluate(() => { window.drawingSince = 'start'; });
            const oldColour = await headingColour(tab);
            const [oldCache] = await cacheNames(tab);
            assert.ok(oldCache.endsWith(old.version), `the cache ${oldCache} is not named for the version ${old.version}`);

            // The new version appears on the server while the page is open. The
            // page, hidden and shown again (a phone's other app in between),
            // asks for it; it is fetched and waits.
            // A browser that looks for a new version by itself, a second after
            // each start that its worker served: that look is over first, so
            // that only the page's being shown again can find the new version.
            if (browser.record.checksWorkerAfterStart) {
              const started = Date.now();
              while (workerAsked() === askedBefore) {
                assert.ok(Date.now() - started < BOUND, `${browser.record.title} did not look for a new version after the start`);
                await new Promise((resolve) => setTimeout(resolve, 100));
              }
            }
            server.serve(folder);
            await (await hidePage(tab))();
            await tab.page.waitForFunction(async () => {
              const registration = await navigator.serviceWorker.getRegistration();
              return registration.waiting !== null;
            }, { timeout: BOUND, polling: 100 });

            // The open page goes on as it was: the same document, the old files,
            // its worker, and it draws.
            const now = await tab.page.evaluate(() => ({
              drawingSince: window.drawingSince,
              controlled: navigator.serviceWorker.controller?.state,
            }));
            assert.deepEqual(now, { drawingSince: 'start', controlled: 'activated' });
            assert.equal(await headingColour(tab), oldColour, 'the new style reached the open page');
            await clickAt(tab, 300, 200);
            shapes.push({ kind: 'Line', colour: COLOURS.Red, angle: lineAngle(1), x: 300, y: 280 });
            await expectShown(tab, shapes, 'the open page while a new version waits', `${name}-update`);
            await tabs.close();

            // The next start is the new version's, and the old cache is gone.
            tab = await tabs.open(DESKTOP_VIEWPORT, server.url);
            assert.equal(await headingColour(tab), 'rgb(0, 102, 0)', 'the next start does not use the new file');
            const caches = await cacheNames(tab);
            assert.deepEqual(caches.map((cache) => cache.slice(-next.version.length)), [next.version],
              `the caches after the update: ${caches.join(', ')}`);
            await clickAt(tab, 100, 100);
            await expectShown(tab, [shapes[0]], 'the new version', `${name}-update`);
          } finally {
            await kept?.close();
          }
        });
      } finally {
        rmSync(folder, { recursive: true, force: true });
      }
    });

    test('opened from the disk, it works as ever and registers nothing', async () => {
      const tab = await tabs.open(DESKTOP_VIEWPORT, pathToFileURL(path.join(PAGE_FOLDER, 'index.html')).href, {
        first: [() => {
          window.registered = [];
          const container = window.ServiceWorkerContainer?.prototype;
          if (container) {
            const register = container.register;
            container.register = function (...args) {
              window.registered.push(String(args[0]));
              return register.apply(this, args);
            };
          }
        }],
      });
      // The page registers its worker, served, once it has loaded.
      await tab.page.waitForFunction(() => document.readyState === 'complete', { timeout: BOUND });
      await nextFrames(tab);
      assert.deepEqual(await tab.page.evaluate(async () => ({
        registered: window.registered,
        manifest: document.querySelectorAll('link[rel=manifest]').length,
      })), { registered: [], manifest: 0 });
      await clickAt(tab, 320, 240);
      await expectShown(tab, [{ kind: 'Line', colour: COLOURS.Red, angle: lineAngle(0), x: 320, y: 240 }],
        'a click from file://', `${name}-file`);
    });
  });
}
