// The browsers the page is proven in, Debian's chromium and firefox-esr, and
// WebKit (WebKitGTK's MiniBrowser, through WebKitWebDriver: webkit.mjs): each
// one's record of what it can do (BROWSERS, where to start reading), the one
// place that tells them apart; each started here with WebGL on the CPU; and
// a static server for the page on 127.0.0.1, which puts the tests' scripts
// first in the page, the one way they run before the page's own. Everything
// started here is ended here, by its own handle.
import { spawn } from 'node:child_process';
import { createServer } from 'node:http';
import { readFile, mkdtemp, rm, writeFile } from 'node:fs/promises';
import { cpSync, existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import assert from 'node:assert/strict';
import { after, afterEach, before } from 'node:test';
import { fileURLToPath, pathToFileURL } from 'node:url';
import puppeteer from 'puppeteer-core';
import { installHint } from './packages.mjs';
import { WEBKIT_DRIVER, WEBKIT_SCREEN, startWebKit } from './webkit.mjs';
import { DESKTOP_VIEWPORT, closeTab, grab, openPage, pictureProblems, save } from './tab.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
// The page's files: GLSKETCH_WEB_PAGE, or build-web/page, where
// scripts/web.sh and scripts/web_test.sh install them.
export const PAGE_FOLDER = path.resolve(process.env.GLSKETCH_WEB_PAGE ?? path.join(root, 'build-web/page'));
// Where the tests leave pictures.
export const OUTPUT_FOLDER = path.join(root, 'build-web/test-output');

// What each browser, as driven here, can do that a test or benchmark tells
// apart. A test asks for the ability (record.can.touch), never for a name,
// and a test skipped for want of one says why in the record's own words
// (missing(record, 'touch')). An ability a record does not list as lacking
// it has; one line in a record's lacks is all that tells one browser from
// another.
export const ABILITIES = {
  touch: 'sends a finger\'s touch as touch',
  cancelTouch: 'cancels a touch, as the system does when it takes a finger over',
  pen: 'sends a pen that lands, moves and lifts as a pen',
  penLanding: 'sends a pen\'s landing as a pen\'s',
  emulatesPhone: 'shows the page as a phone would: touch, a coarse pointer, dense pixels, touch scrolling',
  menuKey: 'has the ContextMenu key',
  capitalWithoutShift: 'types "I" without Shift, as Caps Lock does',
  blurWithoutHiding: 'takes the focus from the page with a second window, leaving it shown',
  freeze: 'freezes a hidden page, its timers stopped until the thaw',
  backForwardCache: 'tells why a page was not restored from the back/forward cache',
  accessibilityTree: 'reads the page\'s accessibility tree',
  atSpi: 'shows its pages to screen readers through AT-SPI, on a session of the tests\' own',
  orca: 'has its pages read by Orca, as the suite runs it, with the page\'s live messages spoken',
  installability: 'tells whether the page is installable, and what it found of its manifest',
  scriptsBesidePolicy: 'runs the tests\' scripts in the page beside the page\'s own policy',
  navigationStatus: 'tells a navigation\'s HTTP status, and fails a navigation that fails',
  storeOutlivesTabs: 'keeps a page\'s worker and caches once its last tab has closed',
  heap: 'tells how much of the JavaScript heap is used, collected first',
  lighthouse: 'is a browser that Lighthouse audits',
};

// Each browser: where it is (scripts/packages.txt names its package); its driver
// (tab.mjs has each driver's ways); how a page is hidden ('tab': another tab
// brought to the front; 'minimising': its window minimised, under a window
// manager); where its console is read ('driver', or 'page': through
// console-watch.js put first in the page); the narrowest viewport it shows;
// whether it looks for a new version of a page's worker by itself a moment
// after each start the worker served; and the abilities it lacks, with why.
export const BROWSERS = {
  chromium: {
    name: 'chromium', title: 'Chromium', executable: '/usr/bin/chromium',
    driver: 'cdp', hides: 'tab', console: 'driver', checksWorkerAfterStart: false, narrowest: 0,
    lacks: {
      blurWithoutHiding: 'headless Chromium was not seen to blur a page without hiding it',
    },
  },
  firefox: {
    name: 'firefox', title: 'Firefox', executable: '/usr/bin/firefox-esr',
    driver: 'bidi', hides: 'tab', console: 'driver', checksWorkerAfterStart: false, narrowest: 0,
    lacks: {
      cancelTouch: 'WebDriver BiDi cannot cancel a touch',
      pen: 'Firefox\'s driver does not implement WebDriver BiDi\'s pen ("Unimplemented pointerMove for pointerType pen")',
      penLanding: 'Firefox\'s driver does not implement WebDriver BiDi\'s pen ("Unimplemented pointerMove for pointerType pen")',
      emulatesPhone: 'puppeteer emulates a phone in Firefox by the viewport\'s size alone: no coarse pointer, no dense pixels',
      menuKey: 'puppeteer\'s keyboard in Firefox has no ContextMenu key',
      freeze: 'WebDriver BiDi cannot freeze a page',
      backForwardCache: 'WebDriver BiDi tells nothing of the back/forward cache',
      accessibilityTree: 'puppeteer reads the accessibility tree through CDP alone',
      installability: 'WebDriver BiDi tells nothing of a page\'s manifest',
      scriptsBesidePolicy: 'Firefox\'s driver runs the tests\' scripts under the page\'s policy, which refuses them',
      heap: 'WebDriver BiDi tells nothing of the JavaScript heap',
      lighthouse: 'Lighthouse audits Chrome alone, through CDP',
    },
  },
  webkit: {
    name: 'webkit', title: 'WebKit', executable: WEBKIT_DRIVER,
    driver: 'webdriver', hides: 'minimising', console: 'page', checksWorkerAfterStart: true,
    narrowest: 480,  // MiniBrowser's window is no narrower than its toolbar
    lacks: {
      touch: 'WebKit\'s driver sends no touch: its touch pointer arrives as a mouse',
      cancelTouch: 'WebKit\'s driver sends no touch, nor cancels one',
      // Seen with WebKitGTK 2.50: a pen's actions give a pointerdown and, on
      // the lift, a click, but no pointermove while down and no pointerup, so
      // no gesture of the page's ever ends. That is so once the pen's
      // pointerdown is cancelled, as the page cancels it to keep the mouse
      // events that would follow from the program; on a small page that
      // cancels nothing, and for a mouse either way, they all come. Its
      // landing is a pen's (penLanding).
      pen: 'WebKit\'s driver lifts a pen with no pointerup, only a click',
      emulatesPhone: 'WebKit\'s driver sets a window\'s size alone: no touch, no device scale factor',
      menuKey: 'WebKit\'s driver has no ContextMenu key',
      capitalWithoutShift: 'WebKit\'s driver types the key "I" as "i": only with Shift is it "I"',
      blurWithoutHiding: 'WebKit\'s second window was not seen to blur the page without hiding it',
      freeze: 'WebDriver cannot freeze a page',
      backForwardCache: 'WebDriver tells nothing of the back/forward cache',
      accessibilityTree: 'WebDriver gives no accessibility tree',
      // Seen with WebKitGTK 2.50 and Orca 43.1: the picture, its description
      // and the menus were spoken, and the live region's words stood in the
      // tree, but none was spoken; the driver's keys pass through Orca,
      // whose browse mode kept Enter and "I" from the page.
      orca: 'Orca spoke none of a live region\'s words in WebKitGTK\'s MiniBrowser, and kept its driver\'s Enter and "I"',
      installability: 'WebDriver tells nothing of a page\'s manifest',
      navigationStatus: 'WebKit\'s driver tells no status, and shows its error page for a failed navigation with no word of it',
      storeOutlivesTabs: 'each WebKit tab is a WebDriver session in a MiniBrowser of its own, whose store ends with it',
      heap: 'WebDriver tells nothing of the JavaScript heap',
      lighthouse: 'Lighthouse audits Chrome alone, through CDP',
    },
  },
};
for (const record of Object.values(BROWSERS)) {
  const unknown = Object.keys(record.lacks).filter((ability) => !(ability in ABILITIES));
  if (unknown.length > 0) throw new Error(`${record.name} lacks abilities that no one has: ${unknown.join(', ')}`);
  record.can = Object.fromEntries(Object.keys(ABILITIES).map((ability) => [ability, !(ability in record.lacks)]));
}

// Why the record's browser lacks the ability, or false when it has it: a
// test's skip ({ skip: missing(record, 'touch') }), or an error's message.
export function missing(record, ability) {
  if (!(ability in ABILITIES)) throw new Error(`no such ability: ${ability}`);
  return record.lacks[ability] ?? false;
}

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.webmanifest': 'application/manifest+json',
};

// Scripts run before the page's own, in every browser alike (WebKit's driver
// has no other way): each is a file at the page's own address, since the
// page's policy runs only its own files, put first in the <head> of every
// HTML page, before the page's scripts, styles and policy. The first of them
// is console-watch.js, for a browser whose console is read from the page.
// A script is a function, called with no arguments, or a script's text.
const CONSOLE_WATCH = path.join(path.dirname(fileURLToPath(import.meta.url)), 'console-watch.js');
const FIRST_PREFIX = 'glsketch-first-';

// The scripts' files, { name, text }, in order.
function firstFiles(watchConsole, first) {
  const texts = [...(watchConsole ? [readFileSync(CONSOLE_WATCH, 'utf8')] : []),
    ...first.map((script) => (typeof script === 'function' ? `(${script})();\n` : script))];
  return texts.map((text, i) => ({ name: `${FIRST_PREFIX}${i}.js`, text }));
}

// The page with the files first in its <head>.
function withFirst(html, files) {
  const head = html.indexOf('<head>');
  if (head < 0) throw new Error('the page has no <head> to put scripts first in');
  const at = head + '<head>'.length;
  const tags = files.map(({ name }) => `\n<script src="${name}"></script>`).join('');
  return `${html.slice(0, at)}${tags}${html.slice(at)}`;
}

// Whether a path is one of the scripts put first, not the page's own.
export const isFirstScript = (name) => path.basename(name).startsWith(FIRST_PREFIX);

// Serves the files of folder on 127.0.0.1, on a port the system picks,
// each load a first visit; with stored, the browser may keep the pages (its
// back/forward cache keeps no page it may not store). first: scripts put
// first in every HTML page; with watchConsole, console-watch.js before
// them, and at the head of page.js too; headers: more headers for every
// response (the benchmark's make its pages cross-origin isolated). Resolves to
// { url, close(), serve(folder), asked }: serve switches to another folder at the
// same address; close ends every connection too, as a server that goes away
// does; asked lists the paths asked for so far, in order.
export async function serveFolder(folder, { stored = false, watchConsole = false, first = [], headers = {} } = {}) {
  const asked = [];
  const files = firstFiles(watchConsole, first);
  const server = createServer(async (request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
    asked.push(name);
    const file = path.join(folder, name === '/' ? 'index.html' : path.normalize(name));
    const script = files.find((added) => `/${added.name}` === name);
    if (!script && !file.startsWith(folder + path.sep)) {
      response.writeHead(404).end();
      return;
    }
    try {
      let body = script ? Buffer.from(script.text) : await readFile(file);
      if (files.length > 0 && file.endsWith('.html')) body = withFirst(body.toString(), files);
      // Again at the head of the page's first script, for a page that its
      // worker starts offline: the worker keeps the page's files only.
      if (watchConsole && name === '/page.js') body = Buffer.concat([await readFile(CONSOLE_WATCH), body]);
      response.writeHead(200, {
        'Content-Type': TYPES[path.extname(script ? script.name : file)] ?? 'application/octet-stream',
        'Cache-Control': stored ? 'no-cache' : 'no-store',
        ...headers,
      });
      response.end(body);
    } catch {
      response.writeHead(404).end();
    }
  });
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(0, '127.0.0.1', resolve);
  });
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    close: () => new Promise((resolve) => {
      server.close(resolve);
      server.closeAllConnections();
    }),
    serve: (other) => { folder = other; },
    asked,
  };
}

// serveFolder for the record's browser: its console watched where it is
// read from the page.
export function serveFor(record, folder, options = {}) {
  return serveFolder(folder, { ...options, watchConsole: record.console === 'page' });
}

// The same for a page opened from the disk: a copy of folder whose HTML
// pages have the scripts first. Resolves to { url(file), remove() }: url
// gives the file URL of a file of the copy.
export async function diskCopyFor(record, folder, { first = [] } = {}) {
  const files = firstFiles(record.console === 'page', first);
  const copy = mkdtempSync(path.join(tmpdir(), 'glsketch-page-'));
  cpSync(folder, copy, { recursive: true });
  for (const { name, text } of files) writeFileSync(path.join(copy, name), text);
  for (const name of readdirSync(copy).filter((n) => n.endsWith('.html'))) {
    writeFileSync(path.join(copy, name), withFirst(readFileSync(path.join(copy, name), 'utf8'), files));
  }
  return {
    url: (file) => pathToFileURL(path.join(copy, file)).href,
    remove: () => rmSync(copy, { recursive: true, force: true }),
  };
}

// The screen of the Xvfb that the record's browser is shown on.
function screenFor(record) {
  // X's own pointer rests in the screen's middle (webkit.mjs keeps it on
  // MiniBrowser's toolbar), on a screen larger than any window here.
  return record.driver === 'webdriver' ? `${WEBKIT_SCREEN.width}x${WEBKIT_SCREEN.height}x24` : '1280x1024x24';
}

// Starts Xvfb on a display it picks itself (-displayfd): Firefox has WebGL
// only with a display, even headless, and MiniBrowser is a window on it.
// Resolves to { display, stop() }.
export async function startXvfb(screen) {
  if (!existsSync('/usr/bin/Xvfb')) {
    throw new Error(`Firefox and WebKit need Xvfb for WebGL, and there is none: ${installHint('Xvfb')}`);
  }
  const xvfb = spawn('/usr/bin/Xvfb', ['-displayfd', '1', '-screen', '0', screen, '-nolisten', 'tcp'],
    { stdio: ['ignore', 'pipe', 'pipe'] });
  let log = '';
  xvfb.stderr.on('data', (data) => { log += data; });
  const display = await new Promise((resolve, reject) => {
    let out = '';
    const timer = setTimeout(() => reject(new Error(`Xvfb did not start within 30 s: ${log}`)), 30000);
    xvfb.stdout.on('data', (data) => {
      out += data;
      if (out.includes('\n')) {
        clearTimeout(timer);
        resolve(':' + out.trim());
      }
    });
    xvfb.once('exit', (code) => {
      clearTimeout(timer);
      reject(new Error(`Xvfb ended with status ${code}: ${log}`));
    });
  });
  return {
    display,
    stop: () => new Promise((resolve) => {
      if (xvfb.exitCode !== null || xvfb.signalCode !== null) return resolve();
      xvfb.once('exit', resolve);
      xvfb.kill('SIGTERM');
    }),
  };
}

// Starts openbox on display, with home as its home folder, for WebKit, whose
// window a person minimises through a window manager. Resolves to
// { stop() } once openbox has started: it loses the windows mapped while it
// still looks over the screen (tests/e2e/xserver.cpp startWindowManager), so
// it is waited for by the file that it makes once it has.
async function startWindowManager(display, home) {
  if (!existsSync('/usr/bin/openbox')) {
    throw new Error(`WebKit's window is minimised through a window manager, and there is none: ${installHint('openbox')}`);
  }
  const started = path.join(home, 'openbox-started');
  const openbox = spawn('/usr/bin/openbox', ['--startup', `touch '${started}'`], {
    env: { ...process.env, DISPLAY: display, HOME: home, XDG_CONFIG_HOME: path.join(home, '.config'),
      XDG_CACHE_HOME: path.join(home, '.cache'), XDG_DATA_HOME: path.join(home, '.local/share') },
    stdio: ['ignore', 'ignore', 'pipe'],
  });
  let log = '';
  openbox.stderr.on('data', (data) => { log = (log + data).slice(-4000); });
  const stop = () => new Promise((resolve) => {
    if (openbox.exitCode !== null || openbox.signalCode !== null) return resolve();
    openbox.once('exit', resolve);
    openbox.kill('SIGTERM');
  });
  const begun = Date.now();
  while (!existsSync(started)) {
    if (openbox.exitCode !== null || openbox.signalCode !== null) {
      throw new Error(`openbox ended (${openbox.exitCode ?? openbox.signalCode}): ${log}`);
    }
    if (Date.now() - begun > 30000) {
      await stop();
      throw new Error(`openbox did not start within 30 s: ${log}`);
    }
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  return { stop };
}

// The fonts the browsers draw the page's text in: DejaVu, from the Debian
// package fonts-dejavu-core that scripts/deps.sh installs, and no other.
// Left to the machine, fontconfig picks from whatever fonts are installed, so
// a font package installed for something else (fonts-noto-mono comes with
// ImageMagick) changes what "monospace" is, and with it the pictures.
const FONT_FOLDER = '/usr/share/fonts/truetype/dejavu';
const FONTS = ['DejaVuSans.ttf', 'DejaVuSans-Bold.ttf', 'DejaVuSansMono.ttf', 'DejaVuSansMono-Bold.ttf',
  'DejaVuSerif.ttf', 'DejaVuSerif-Bold.ttf'];

// Writes into profile a fontconfig configuration that offers only FONTS,
// with the generic families mapped onto them and Debian's rendering
// settings, and reads nothing of the machine's or the user's configuration.
// Resolves to the environment that makes a browser read it.
async function pinnedFonts(profile) {
  const missing = FONTS.filter((font) => !existsSync(path.join(FONT_FOLDER, font)));
  if (missing.length > 0) {
    throw new Error(`fonts missing from ${FONT_FOLDER} (${missing.join(', ')}): ${installHint(path.join(FONT_FOLDER, FONTS[0]))}`);
  }
  const family = (generic, font) =>
    `<alias binding="same"><family>${generic}</family><prefer><family>${font}</family></prefer></alias>`;
  // Other packages put more fonts in the same folder (fonts-dejavu-extra):
  // everything there is rejected but the files named.
  const config = `<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <dir>${FONT_FOLDER}</dir>
  <cachedir>${path.join(profile, 'fontconfig')}</cachedir>
  <selectfont>
    <acceptfont>${FONTS.map((font) => `<glob>${path.join(FONT_FOLDER, font)}</glob>`).join('')}</acceptfont>
    <rejectfont><glob>*</glob></rejectfont>
  </selectfont>
  ${family('sans-serif', 'DejaVu Sans')}
  ${family('serif', 'DejaVu Serif')}
  ${family('monospace', 'DejaVu Sans Mono')}
  ${family('system-ui', 'DejaVu Sans')}
  <match target="font">
    <edit name="antialias" mode="assign"><bool>true</bool></edit>
    <edit name="hinting" mode="assign"><bool>true</bool></edit>
    <edit name="hintstyle" mode="assign"><const>hintslight</const></edit>
    <edit name="rgba" mode="assign"><const>none</const></edit>
    <edit name="lcdfilter" mode="assign"><const>lcddefault</const></edit>
  </match>
</fontconfig>
`;
  const file = path.join(profile, 'fonts.conf');
  await writeFile(file, config);
  return { FONTCONFIG_FILE: file };
}

// Starts the browser, headless, with a profile of its own. Resolves to
// { browser, record, close() }. Fails saying why when the browser cannot
// start. With hidesPage, it starts what its way of hiding a page needs: for
// one hidden by minimising, a window manager. With screenReader (a session
// of screen_reader.mjs's startAccessibilityBus), it runs on that session's
// buses and display with its accessibility on, in a window: a headless
// browser shows no tree through AT-SPI.
export async function startBrowser(name, { hidesPage = false, screenReader = null } = {}) {
  const record = BROWSERS[name];
  const { executable } = record;
  if (!existsSync(executable)) {
    throw new Error(`${executable} is missing: ${installHint(executable)}`);
  }
  const profile = await mkdtemp(path.join(tmpdir(), `glsketch-${name}-`));
  let xvfb = null;
  let manager = null;
  try {
    const env = { ...(screenReader?.env ?? process.env), ...await pinnedFonts(profile) };
    let browser;
    // The display the browser is shown on, when it is shown.
    const shown = async () => screenReader?.display ?? (xvfb = await startXvfb(screenFor(record))).display;
    if (record.driver === 'cdp') {
      const display = screenReader ? await shown() : null;
      browser = await puppeteer.launch({
        executablePath: executable,
        browser: 'chrome',
        headless: !screenReader,
        userDataDir: profile,
        env: display ? { ...env, DISPLAY: display } : env,
        // WebGL on the CPU (SwiftShader); the sandbox needs privileges that
        // root's and a container's runs lack.
        args: ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
          '--window-size=1024,768', '--force-device-scale-factor=1', '--hide-scrollbars',
          ...(screenReader ? ['--force-renderer-accessibility'] : [])],
      });
    } else if (record.driver === 'webdriver') {
      const display = await shown();
      if (hidesPage && record.hides === 'minimising') manager = await startWindowManager(display, profile);
      browser = await startWebKit(env, display, { windowManager: manager !== null });
    } else {
      const display = await shown();
      browser = await puppeteer.launch({
        executablePath: executable,
        browser: 'firefox',
        headless: !screenReader,
        userDataDir: profile,
        extraPrefsFirefox: { 'layout.css.devPixelsPerPx': '1.0' },
        env: { ...env, DISPLAY: display },
        args: ['--width=1024', '--height=768'],
      });
    }
    return {
      browser,
      record,
      close: async () => {
        await browser.close().catch(() => {});
        if (manager) await manager.stop();
        if (xvfb) await xvfb.stop();
        await rm(profile, { recursive: true, force: true });
      },
    };
  } catch (error) {
    if (manager) await manager.stop();
    if (xvfb) await xvfb.stop();
    await rm(profile, { recursive: true, force: true });
    throw new Error(`${name} (${executable}) did not start: ${error.message}`);
  }
}

// For the tests of a describe(): before them, serves the page's folder and
// starts the browser (with options, as startBrowser); after them, ends both.
// The result's record and can (its abilities) are there at once, for
// choosing tests; its browser and url once the tests run; serve(folder,
// options) serves another folder as serveFor does.
export function browserForTests(name, options = {}) {
  const record = BROWSERS[name];
  const started = { record, can: record.can, browser: null, url: null,
    serve: (folder, serveOptions) => serveFor(record, folder, serveOptions) };
  let browser = null;
  let server = null;
  before(async () => {
    mkdirSync(OUTPUT_FOLDER, { recursive: true });
    server = await serveFor(record, PAGE_FOLDER);
    started.url = server.url;
    browser = await startBrowser(name, options);
    started.browser = browser.browser;
  });
  after(async () => {
    await browser?.close();
    await server?.close();
  });
  return started;
}

// For tests that each open the page in a tab of their own, in the browser of
// browserForTests: open(viewport, url, { first }) opens it (openPage) (by
// default the served page, as a desktop shows it); a page from the disk is
// opened from a copy with first's scripts put first (diskCopyFor). close(),
// or the end of the test, closes it and fails the test if glsketch wrote to
// the console or the page asked for anything beyond its own files.
export function tabPerTest(started) {
  let tab = null;
  let copy = null;
  const tabs = {
    open: async (viewport = DESKTOP_VIEWPORT, url = started.url, { first = [] } = {}) => {
      if (url.startsWith('file:') && (first.length > 0 || started.record.console === 'page')) {
        const file = fileURLToPath(url);
        copy = await diskCopyFor(started.record, path.dirname(file), { first });
        url = copy.url(path.basename(file));
      } else if (first.length > 0) {
        throw new Error('a served page has its first scripts from its server: started.serve(folder, { first })');
      }
      tab = await openPage(started, url, viewport);
      return tab;
    },
    close: async () => {
      if (tab === null) return;
      try {
        const { console: messages, foreign } = await closeTab(tab);
        tab = null;
        assert.deepEqual(messages, [], 'glsketch wrote to the console');
        assert.deepEqual(foreign, [], 'the page asked for something beyond its own files');
      } finally {
        copy?.remove();
        copy = null;
      }
    },
  };
  afterEach(tabs.close);
  return tabs;
}

// Fails with the problems when the canvas does not show exactly these shapes
// (pictureProblems), and leaves the picture for a look in OUTPUT_FOLDER, named
// after prefix and what. Resolves to the picture.
export async function expectPicture(tab, shapes, what, prefix) {
  const picture = await grab(tab);
  const problems = pictureProblems(picture, shapes);
  if (problems.length > 0) {
    const file = await save(picture, path.join(OUTPUT_FOLDER, `${prefix}-${what.replace(/\W+/g, '-')}.png`));
    assert.fail(`${what}:\n  ${problems.join('\n  ')}\nthe picture: ${file}`);
  }
  return picture;
}
