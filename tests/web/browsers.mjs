// The browsers the page is proven in, Debian's chromium and firefox-esr, and
// WebKit (WebKitGTK's MiniBrowser, through WebKitWebDriver: webkit.mjs), each
// started here with WebGL on the CPU, and a static server for the page on
// 127.0.0.1. Everything started here is ended here, by its own handle.
import { spawn } from 'node:child_process';
import { createServer } from 'node:http';
import { readFile, mkdtemp, rm, writeFile } from 'node:fs/promises';
import { existsSync, mkdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import assert from 'node:assert/strict';
import { after, afterEach, before } from 'node:test';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';
import { CONSOLE_WATCH, CONSOLE_WATCH_PATH, WEBKIT_DRIVER, WEBKIT_SCREEN, startWebKit, withConsoleWatch } from './webkit.mjs';
import { DESKTOP_VIEWPORT, closeTab, grab, openPage, pictureProblems, save } from './tab.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
// The page's files: GLSKETCH_WEB_PAGE, or build-web/page, where
// scripts/web.sh and scripts/web_test.sh install them.
export const PAGE_FOLDER = path.resolve(process.env.GLSKETCH_WEB_PAGE ?? path.join(root, 'build-web/page'));
// Where the tests leave pictures.
export const OUTPUT_FOLDER = path.join(root, 'build-web/test-output');

export const BROWSERS = {
  chromium: { executable: '/usr/bin/chromium', debianPackage: 'chromium' },
  firefox: { executable: '/usr/bin/firefox-esr', debianPackage: 'firefox-esr' },
  webkit: { executable: WEBKIT_DRIVER, debianPackage: 'webkit2gtk-driver' },
};

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.webmanifest': 'application/manifest+json',
};

// Serves the files of folder on 127.0.0.1, on a port the system picks,
// each load a first visit; with stored, the browser may keep the pages (its
// back/forward cache keeps no page it may not store). With watchConsole,
// every HTML page gets console-watch.js first in its <head>, for WebKit,
// whose driver gives no console log (webkit.mjs), and page.js too. Resolves to
// { url, close(), serve(folder), asked }: serve switches to another folder at the
// same address; close ends every connection too, as a server that goes away
// does; asked lists the paths asked for so far, in order.
export async function serveFolder(folder, { stored = false, watchConsole = false } = {}) {
  const asked = [];
  const server = createServer(async (request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
    asked.push(name);
    let file = path.join(folder, name === '/' ? 'index.html' : path.normalize(name));
    if (watchConsole && name === CONSOLE_WATCH_PATH) file = CONSOLE_WATCH;
    else if (!file.startsWith(folder + path.sep)) {
      response.writeHead(404).end();
      return;
    }
    try {
      let body = await readFile(file);
      if (watchConsole && file.endsWith('.html')) body = withConsoleWatch(body.toString(), CONSOLE_WATCH_PATH);
      // Again at the head of the page's first script, for a page that its
      // worker starts offline: the worker keeps the page's files only.
      if (watchConsole && name === '/page.js') body = Buffer.concat([await readFile(CONSOLE_WATCH), body]);
      response.writeHead(200, {
        'Content-Type': TYPES[path.extname(file)] ?? 'application/octet-stream',
        'Cache-Control': stored ? 'no-cache' : 'no-store',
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

// Starts Xvfb on a display it picks itself (-displayfd): Firefox has WebGL
// only with a display, even headless, and MiniBrowser is a window on it.
// Resolves to { display, stop() }.
async function startXvfb(screen = '1280x1024x24') {
  if (!existsSync('/usr/bin/Xvfb')) {
    throw new Error('Firefox and WebKit need Xvfb for WebGL, and there is none: install the Debian package xvfb');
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
// still looks over the screen (tests/e2e/xdriver.cpp startWindowManager), so
// it is waited for by the file that it makes once it has.
async function startWindowManager(display, home) {
  if (!existsSync('/usr/bin/openbox')) {
    throw new Error('WebKit\'s window is minimised through a window manager, and there is none: install the Debian package openbox');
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
    throw new Error(`fonts missing from ${FONT_FOLDER} (${missing.join(', ')}): install the Debian package fonts-dejavu-core`);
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
// { browser, close() }. Fails saying why when the browser cannot start.
// With windowManager, WebKit's windows are under openbox, so that they can
// be minimised (the others hide a page behind another tab).
export async function startBrowser(name, { windowManager = false } = {}) {
  const { executable, debianPackage } = BROWSERS[name];
  if (!existsSync(executable)) {
    throw new Error(`${executable} is missing: install the Debian package ${debianPackage}`);
  }
  const profile = await mkdtemp(path.join(tmpdir(), `glsketch-${name}-`));
  let xvfb = null;
  let manager = null;
  try {
    const env = { ...process.env, ...await pinnedFonts(profile) };
    let browser;
    if (name === 'chromium') {
      browser = await puppeteer.launch({
        executablePath: executable,
        browser: 'chrome',
        headless: true,
        userDataDir: profile,
        env,
        // WebGL on the CPU (SwiftShader); the sandbox needs privileges that
        // root's and a container's runs lack.
        args: ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
          '--window-size=1024,768', '--force-device-scale-factor=1', '--hide-scrollbars'],
      });
    } else if (name === 'webkit') {
      // X's own pointer rests in the screen's middle (webkit.mjs keeps it
      // on MiniBrowser's toolbar), on a screen larger than any window here.
      xvfb = await startXvfb(`${WEBKIT_SCREEN.width}x${WEBKIT_SCREEN.height}x24`);
      if (windowManager) manager = await startWindowManager(xvfb.display, profile);
      browser = await startWebKit(env, xvfb.display);
    } else {
      xvfb = await startXvfb();
      browser = await puppeteer.launch({
        executablePath: executable,
        browser: 'firefox',
        headless: true,
        userDataDir: profile,
        extraPrefsFirefox: { 'layout.css.devPixelsPerPx': '1.0' },
        env: { ...env, DISPLAY: xvfb.display },
        args: ['--width=1024', '--height=768'],
      });
    }
    return {
      browser,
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
// The result's browser and url are there once the tests run.
export function browserForTests(name, options = {}) {
  const started = { browser: null, url: null };
  let browser = null;
  let server = null;
  before(async () => {
    mkdirSync(OUTPUT_FOLDER, { recursive: true });
    server = await serveFolder(PAGE_FOLDER, { watchConsole: name === 'webkit' });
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
// browserForTests: open(viewport, url, options) opens it (openPage) (by default the served page,
// as a desktop shows it); close(), or the end of the test, closes it and
// fails the test if glsketch wrote to the console or the page asked for
// anything beyond its own files.
export function tabPerTest(started) {
  let tab = null;
  const tabs = {
    open: async (viewport = DESKTOP_VIEWPORT, url = started.url, options = {}) => {
      tab = await openPage(started.browser, url, viewport, options);
      return tab;
    },
    close: async () => {
      if (tab === null) return;
      const { console: messages, foreign } = await closeTab(tab);
      tab = null;
      assert.deepEqual(messages, [], 'glsketch wrote to the console');
      assert.deepEqual(foreign, [], 'the page asked for something beyond its own files');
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
