// WebKit's driver: WebKitGTK's MiniBrowser driven by WebKitWebDriver
// (WebDriver classic, through selenium-webdriver from npm), behind the calls
// of puppeteer's Browser and Page that tab.mjs makes, so that the same tests
// run in it: newPage, evaluate, waitForFunction, the mouse, the touchscreen,
// the keyboard, screenshots. What only WebDriver has (its pointer actions of
// a pen, minimising a window, reading the console) tab.mjs reaches as this
// driver's ways; what it lacks, WebKit's record says (browsers.mjs).
// Start reading at startWebKit, then WebKitPage.
//
// What the driver cannot do, and what stands in for it here:
// - It has no console log: the tests' server puts console-watch.js first in
//   the page (browsers.mjs), and what it saw is read back (readConsole) and
//   given to the page's 'console' and 'pageerror' listeners (see there for
//   what it misses). Requests are read from the page's resource timing.
// - It drives one session at a time, and each page here is a session of its
//   own, in a MiniBrowser of its own. That also keeps the driver's right
//   button from leaking from one test into the next: once a right button has
//   been pressed, its release arrives as a left one and the right button
//   stays down for the rest of the session (WebKit's bug 213060).
//   A page opened as a window (newPage({ type: 'window' }), as puppeteer
//   opens a window of the same browser) is a window of the session open
//   then instead, and pages opened while it is open are windows beside it:
//   MiniBrowser's store (a worker, its caches) lasts only as long as the
//   session, so such a window keeps it from one of the page's starts to the
//   next, as the other browsers stay open between their tabs.
// - A tab it opens stays behind the page, so it cannot hide the page that
//   way: the page's window is minimised instead (minimize()).
// - A touch pointer arrives as a mouse, and there is no way to set a device
//   scale factor or to run a script before the page's own (the tests' server
//   puts such scripts first in the page, for every browser alike).
// - window/rect sizes the window, not the viewport: the window is sized
//   again by what the browser's own bars took.
import { spawn } from 'node:child_process';
import { existsSync, readdirSync } from 'node:fs';
import { createServer } from 'node:net';
import path from 'node:path';
import { createRequire } from 'node:module';
import { PNG } from 'pngjs';
import { installHint } from './packages.mjs';

const require = createRequire(import.meta.url);
const { By, Capabilities, WebDriver } = require('selenium-webdriver');
const { Command, Name } = require('selenium-webdriver/lib/command');
const http = require('selenium-webdriver/http');

export const WEBKIT_DRIVER = '/usr/bin/WebKitWebDriver';

// MiniBrowser lives in libwebkit2gtk-4.1-0's folder under the multiarch
// library folder (/usr/lib/x86_64-linux-gnu on amd64).
export function miniBrowser() {
  for (const folder of readdirSync('/usr/lib')) {
    const file = path.join('/usr/lib', folder, 'webkit2gtk-4.1/MiniBrowser');
    if (existsSync(file)) return file;
  }
  return null;
}

const BOUND = 20000;

// The X screen MiniBrowser is shown on. X's own pointer rests in its middle,
// where the tests cannot move it; with no window manager the window has the
// keyboard only while it is under it (under one, the manager gives it), and a
// page under it gets its moves when the window is resized. So the window is
// placed with its toolbar under the pointer.
export const WEBKIT_SCREEN = { width: 4096, height: 3072 };
const WINDOW_AT = { x: WEBKIT_SCREEN.width / 2 - 20, y: WEBKIT_SCREEN.height / 2 - 10 };

function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

const delay = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Starts WebKitWebDriver on a port of its own, showing its browsers on
// display, with env; windowManager: one runs there, so that a page's window
// can be minimised. Resolves to a browser as puppeteer's: newPage(),
// close(); each page a WebDriver session in a MiniBrowser of its own. Fails
// saying why when the driver or the browser cannot start.
export async function startWebKit(env, display, { windowManager = false } = {}) {
  const binary = miniBrowser();
  if (!existsSync(WEBKIT_DRIVER)) {
    throw new Error(`${WEBKIT_DRIVER} is missing: ${installHint(WEBKIT_DRIVER)}`);
  }
  if (!binary) {
    throw new Error(`MiniBrowser is missing from /usr/lib/*/webkit2gtk-4.1/: ${installHint('/usr/lib/*/webkit2gtk-4.1/MiniBrowser')}`);
  }
  const port = await freePort();
  const driver = spawn(WEBKIT_DRIVER, [`--port=${port}`, '--host=local'],
    { env: { ...env, DISPLAY: display }, stdio: ['ignore', 'pipe', 'pipe'] });
  let log = '';
  const keep = (data) => { log = (log + data).slice(-4000); };
  driver.stdout.on('data', keep);
  driver.stderr.on('data', keep);
  const ended = new Promise((resolve) => driver.once('exit', resolve));
  const stop = async () => {
    if (driver.exitCode === null && driver.signalCode === null) {
      driver.kill('SIGTERM');
      await ended;
    }
  };
  const url = `http://127.0.0.1:${port}`;
  try {
    const started = Date.now();
    for (;;) {
      if (driver.exitCode !== null) throw new Error(`WebKitWebDriver ended with status ${driver.exitCode}: ${log}`);
      try {
        const response = await fetch(`${url}/status`);
        if (response.ok) break;
      } catch {
        // not listening yet
      }
      if (Date.now() - started > BOUND) throw new Error(`WebKitWebDriver did not answer on ${url} within ${BOUND / 1000} s: ${log}`);
      await delay(100);
    }
  } catch (error) {
    await stop();
    throw error;
  }
  const capabilities = new Capabilities({
    browserName: 'MiniBrowser',
    'webkitgtk:browserOptions': { binary, args: ['--automation'] },
  });
  const pages = new Set();
  const startSession = async () => {
    try {
      const driver = WebDriver.createSession(new http.Executor(new http.HttpClient(url)), capabilities);
      await driver.getSession();
      const session = { driver, queue: Promise.resolve(), window: await driver.getWindowHandle(), fresh: true };
      // One driver command at a time, whichever of its windows asks.
      session.run = (step) => {
        const result = session.queue.then(step);
        session.queue = result.catch(() => {});
        return result;
      };
      return session;
    } catch (error) {
      throw new Error(`MiniBrowser (${binary}) did not start through WebKitWebDriver: ${error.message}\n${log}`);
    }
  };
  const browser = {
    windowManager,
    pages: () => pages,
    // A page of a session of its own; or, with { type: 'window' } or while
    // such a window is open, a window of the session open now.
    async newPage({ type = 'tab' } = {}) {
      // The driver drives one session at a time: a page that a failed test
      // left open is closed first, but for windows opened to keep a session.
      if (type !== 'window') {
        for (const page of [...pages]) if (!page.keeps) await page.close().catch(() => {});
      }
      const beside = [...pages][0];
      const session = beside ? beside.session : await startSession();
      let window = session.window;
      if (!session.fresh) {
        window = await session.run(async () => {
          // A new window is opened from a window that is open.
          if (session.window !== beside.window) await session.driver.switchTo().window(beside.window);
          await session.driver.switchTo().newWindow('window');
          session.window = await session.driver.getWindowHandle();
          return session.window;
        });
      }
      session.fresh = false;
      const page = new WebKitPage(browser, session, window, () => pages.delete(page));
      page.keeps = type === 'window';
      pages.add(page);
      return page;
    },
    async close() {
      for (const page of [...pages]) await page.close().catch(() => {});
      await stop();
    },
  };
  return browser;
}

// WebDriver's keys for puppeteer's key names; others are typed as they are.
const KEYS = {
  Shift: '\uE008', Control: '\uE009', Alt: '\uE00A', Meta: '\uE03D', Enter: '\uE007', Escape: '\uE00C',
  Tab: '\uE004', Backspace: '\uE003', Delete: '\uE017', Home: '\uE011', End: '\uE010', PageUp: '\uE00E',
  PageDown: '\uE00F', ArrowLeft: '\uE012', ArrowUp: '\uE013', ArrowRight: '\uE014', ArrowDown: '\uE015',
  F10: '\uE03A', Space: ' ',
};
function keyValue(key) {
  if (KEYS[key]) return KEYS[key];
  if ([...key].length === 1) return key;
  throw new Error(`WebKit's driver has no key "${key}"`);
}
const BUTTONS = { left: 0, middle: 1, right: 2 };

// The function or expression, called with args in the page.
function script(fn) {
  if (typeof fn === 'function') return `return (${fn}).apply(null, arguments);`;
  try {
    // Only parsed here, never run.
    new Function(`return (${fn});`);  // eslint-disable-line no-new-func
    return `return (${fn});`;
  } catch {
    return fn;
  }
}

// Runs the script's text (a function's body, called with args) in the page.
// A script that throws or rejects with anything but an object reaches the
// driver's caller only as "Could not parse script result" (a string) or as
// no message at all (undefined, a number): in the page, such a throw is
// made an Error that says what was thrown. A failure names the script
// (what): the driver's stack names no line of the test.
async function execute(driver, body, args, what) {
  const wrapped = `const thrown = (value) => {
      throw value !== null && (typeof value === 'object' || typeof value === 'function') ? value
        : new Error('the script threw ' + (typeof value === 'string' ? JSON.stringify(value) : String(value)));
    };
    let answer;
    try {
      answer = (function() {
${body}
      }).apply(null, arguments);
    } catch (value) {
      thrown(value);
    }
    return answer && typeof answer.then === 'function' ? answer.then(null, thrown) : answer;`;
  try {
    return await driver.executeScript(wrapped, ...args);
  } catch (error) {
    error.message += `\n  in the script: ${String(what).slice(0, 300)}`;
    throw error;
  }
}

class WebKitPage {
  // A page is the window (its handle) of a session's MiniBrowser.
  constructor(browser, session, window, forget) {
    this.session = session;
    this.driver = session.driver;
    this.window = window;
    this.owner = browser;
    this.forget = forget;
    this.listeners = { console: [], pageerror: [], request: [] };
    this.requested = new Set();
    this.position = { x: 0, y: 0 };
    this.closed = false;
    const page = this;
    this.mouse = {
      move: (x, y, { steps = 1 } = {}) => page.run(async () => {
        const from = page.position;
        const moves = [];
        for (let i = 1; i <= steps; i++) {
          moves.push({ type: 'pointerMove', origin: 'viewport', duration: 0,
            x: Math.round(from.x + ((x - from.x) * i) / steps), y: Math.round(from.y + ((y - from.y) * i) / steps) });
        }
        page.position = { x, y };
        await page.act('pointer', 'mouse', moves, { pointerType: 'mouse' });
      }),
      down: ({ button = 'left' } = {}) => page.run(() =>
        page.act('pointer', 'mouse', [{ type: 'pointerDown', button: BUTTONS[button] }], { pointerType: 'mouse' })),
      up: ({ button = 'left' } = {}) => page.run(() =>
        page.act('pointer', 'mouse', [{ type: 'pointerUp', button: BUTTONS[button] }], { pointerType: 'mouse' })),
      click: async (x, y, { button = 'left' } = {}) => {
        await page.mouse.move(x, y);
        await page.mouse.down({ button });
        await page.mouse.up({ button });
      },
    };
    // A finger as WebDriver's touch pointer, each finger a pointer of its
    // own. (WebKitGTK's driver sends it as a mouse: the browser's record
    // says so, and the tests ask it before they touch.)
    let fingers = 0;
    const touchStart = (x, y) => {
      const id = `finger-${fingers += 1}`;
      const act = (action) => page.run(() => page.act('pointer', id, [action], { pointerType: 'touch' }));
      const move = (toX, toY) => act({ type: 'pointerMove', origin: 'viewport', duration: 0, x: Math.round(toX), y: Math.round(toY) });
      return (async () => {
        await move(x, y);
        await act({ type: 'pointerDown', button: 0 });
        return { move, end: () => act({ type: 'pointerUp', button: 0 }) };
      })();
    };
    this.touchscreen = {
      touchStart,
      tap: async (x, y) => (await touchStart(x, y)).end(),
    };
    this.keyboard = {
      down: (key) => page.run(() => page.act('key', 'keyboard', [{ type: 'keyDown', value: keyValue(key) }])),
      up: (key) => page.run(() => page.act('key', 'keyboard', [{ type: 'keyUp', value: keyValue(key) }])),
      press: (key) => page.run(() => page.act('key', 'keyboard',
        [{ type: 'keyDown', value: keyValue(key) }, { type: 'keyUp', value: keyValue(key) }])),
    };
  }

  // One driver command at a time, in the order the test asked for them, in
  // the page's own window.
  run(step) {
    return this.session.run(async () => {
      if (this.session.window !== this.window) {
        await this.driver.switchTo().window(this.window);
        this.session.window = this.window;
      }
      return step();
    });
  }

  act(type, id, actions, parameters = undefined) {
    const source = { type, id, actions };
    if (parameters) source.parameters = parameters;
    return this.driver.execute(new Command(Name.ACTIONS).setParameter('actions', [source]));
  }

  // WebDriver's pointer actions of a pointer of the type ('pen', 'mouse').
  performPointer(id, pointerType, actions) {
    return this.run(() => this.act('pointer', id, actions, { pointerType }));
  }

  // Minimises the page's window, as a person sends the browser away, and
  // resolves once the page is hidden, to a function that restores the window
  // at its size and resolves once the page is shown again. (A tab that the
  // driver opens stays behind the page, so it cannot hide it.)
  minimize() {
    if (!this.owner.windowManager) {
      throw new Error('WebKit\'s window is minimised through a window manager, and none was started: ' +
        'start the browser with { hidesPage: true }');
    }
    const visibility = (state) => this.waitForFunction((s) => document.visibilityState === s, {}, state);
    return (async () => {
      await this.run(() => this.driver.manage().window().minimize());
      await visibility('hidden');
      return async () => {
        // Setting the window's size restores it first.
        await this.setViewport(this.viewport);
        await visibility('visible');
      };
    })();
  }

  browser() { return this.owner; }

  on(event, listener) {
    this.listeners[event].push(listener);
  }

  // Hands what console-watch.js saw, and the files asked for, to the
  // listeners; the page's own list is emptied.
  async drain() {
    const { seen, requests, html } = await this.driver.executeScript(`
      const seen = window.glsketchConsoleSeen ? window.glsketchConsoleSeen.splice(0) : null;
      // A new session's first page, before the test's.
      if (location.href === 'about:blank') return { seen: [], requests: [] };
      const requests = [location.href, ...performance.getEntriesByType('resource').map((entry) => entry.name)];
      return { seen, requests, html: document instanceof HTMLDocument };`);
    if (requests.length > 0) this.lastUrl = requests[0];
    // Only an HTML page can have it: a file shown by itself (an image) runs
    // none of the page's scripts.
    if (seen === null && html && /^(https?|file):/.test(await this.driver.getCurrentUrl())) {
      throw new Error('console-watch.js is not in the page: WebKit\'s console would go unseen ' +
        '(serve it with serveFor(record, folder), or open a copy from diskCopyFor(record, folder))');
    }
    for (const entry of seen ?? []) {
      if (entry.kind === 'pageerror') {
        for (const listener of this.listeners.pageerror) listener(new Error(entry.text));
      } else {
        for (const listener of this.listeners.console) listener({ type: () => entry.type, text: () => entry.text });
      }
    }
    for (const url of requests) {
      if (this.requested.has(url)) continue;
      this.requested.add(url);
      for (const listener of this.listeners.request) listener({ url: () => url });
    }
  }

  // What the page wrote so far, handed to the listeners now.
  readConsole() {
    return this.run(() => this.drain());
  }

  // The window is sized, and sized again by what the browser's own bars
  // took, until the viewport has the size; GTK sizes the window a moment
  // after the driver answers.
  async setViewport({ width, height }) {
    this.viewport = { width, height };
    await this.run(async () => {
      const window = this.driver.manage().window();
      const inner = () => this.driver.executeScript('return [innerWidth, innerHeight]');
      let size = { width, height };
      const started = Date.now();
      while (Date.now() - started < BOUND) {
        await window.setRect({ ...WINDOW_AT, ...size });
        let shown = await inner();
        // Until the size holds for a few looks in a row.
        for (let same = 0; same < 3; await delay(50)) {
          const now = await inner();
          same = now[0] === shown[0] && now[1] === shown[1] ? same + 1 : 0;
          shown = now;
        }
        if (shown[0] === width && shown[1] === height) return;
        if (shown[0] > width && size.width <= width) {
          throw new Error(`MiniBrowser's window, with its toolbar, is no narrower than a viewport ${shown[0]} wide`);
        }
        size = { width: size.width + width - shown[0], height: size.height + height - shown[1] };
      }
      throw new Error(`MiniBrowser's viewport did not become ${width}x${height} within ${BOUND / 1000} s`);
    });
  }

  goto(url) {
    return this.run(async () => {
      await this.drain().catch(() => {});
      await this.driver.get(url);
      this.lastUrl = await this.driver.getCurrentUrl();
    });
  }

  reload() {
    return this.run(async () => {
      await this.drain();
      await this.driver.navigate().refresh();
    });
  }

  // Resolves once the page has been replaced by another document (a
  // navigation started by what the test does next), and that has loaded.
  // What the old document wrote after the first look is not seen.
  waitForNavigation({ timeout = BOUND } = {}) {
    const marked = this.run(async () => {
      await this.drain();
      await this.driver.executeScript('window.glsketchBeforeNavigation = true;');
    });
    return (async () => {
      await marked;
      const started = Date.now();
      for (;;) {
        const done = await this.run(() => this.driver.executeScript(
          'return window.glsketchBeforeNavigation !== true && document.readyState === "complete";')).catch(() => false);
        if (done) {
          this.lastUrl = await this.run(() => this.driver.getCurrentUrl());
          return;
        }
        if (Date.now() - started > timeout) throw new Error(`no navigation within ${timeout / 1000} s`);
        await delay(50);
      }
    })();
  }

  url() {
    return this.lastUrl;
  }

  // A function, called with args; or a script's text, whose value is that
  // of the expression it is, or none when it is statements (a library).
  evaluate(fn, ...args) {
    return this.run(() => execute(this.driver, script(fn), args, fn));
  }

  async waitForFunction(fn, { timeout = BOUND, polling = 50 } = {}, ...args) {
    const started = Date.now();
    for (;;) {
      const value = await this.evaluate(fn, ...args);
      if (value) return value;
      if (Date.now() - started > timeout) {
        throw new Error(`waiting for ${String(fn).slice(0, 200)} failed: ${timeout} ms exceeded`);
      }
      await delay(polling);
    }
  }

  async waitForSelector(selector, { timeout = BOUND } = {}) {
    await this.waitForFunction((s) => document.querySelector(s) !== null, { timeout }, selector);
    return this.$(selector);
  }

  async $(selector) {
    return (await this.$$(selector))[0] ?? null;
  }

  async $$(selector) {
    const elements = await this.run(() => this.driver.findElements(By.css(selector)));
    return elements.map((element) => new WebKitElement(this, element));
  }

  async $eval(selector, fn, ...args) {
    const element = await this.$(selector);
    if (!element) throw new Error(`no element matches ${selector}`);
    return element.evaluate(fn, ...args);
  }

  async click(selector) {
    const element = await this.$(selector);
    if (!element) throw new Error(`no element matches ${selector}`);
    const box = await element.boundingBox();
    await this.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
  }

  async focus(selector) {
    await this.evaluate((s) => document.querySelector(s).focus(), selector);
  }

  // The viewport as a PNG, or the clip's part of it.
  async screenshot({ clip = undefined } = {}) {
    const png = Buffer.from(await this.run(() => this.driver.takeScreenshot()), 'base64');
    return clip ? crop(png, clip) : png;
  }

  // Closes the page's window, and ends its session with its last window.
  async close() {
    if (this.closed) return;
    this.closed = true;
    try {
      await this.run(() => this.drain());
    } finally {
      this.forget();
      const others = [...this.owner.pages()].some((page) => page.session === this.session);
      if (others) {
        await this.run(async () => {
          await this.driver.close();
          this.session.window = null;
        });
      } else {
        await this.run(() => this.driver.quit());
      }
    }
  }
}

class WebKitElement {
  constructor(page, element) {
    this.page = page;
    this.element = element;
  }

  evaluate(fn, ...args) {
    return this.page.run(() => execute(this.page.driver, `return (${fn}).apply(null, arguments);`,
      [this.element, ...args], fn));
  }

  async $$(selector) {
    const elements = await this.page.run(() => this.element.findElements(By.css(selector)));
    return elements.map((element) => new WebKitElement(this.page, element));
  }

  async boundingBox() {
    return this.evaluate((element) => {
      const { x, y, width, height } = element.getBoundingClientRect();
      return { x, y, width, height };
    });
  }

  // The element as shown, cut from the viewport's screenshot (the driver's
  // own element screenshot came back black for a canvas partly outside the
  // viewport), scrolled into the viewport first, as puppeteer does, and shot
  // once the scroll has been drawn.
  async screenshot() {
    let box = await this.boundingBox();
    const [width, height] = await this.page.evaluate(() => [innerWidth, innerHeight]);
    const outside = () => box.x < 0 || box.y < 0 || box.x + box.width > width || box.y + box.height > height;
    if (outside()) {
      await this.evaluate((element) => new Promise((resolve) => {
        element.scrollIntoView({ block: 'nearest', inline: 'nearest' });
        requestAnimationFrame(() => requestAnimationFrame(resolve));
      }));
      box = await this.boundingBox();
    }
    if (outside()) throw new Error(`the element (${JSON.stringify(box)}) is not all in the ${width}x${height} viewport`);
    return this.page.screenshot({ clip: box });
  }
}

function crop(bytes, { x, y, width, height }) {
  const source = PNG.sync.read(bytes);
  const left = Math.round(x);
  const top = Math.round(y);
  const out = new PNG({ width: Math.round(width), height: Math.round(height) });
  PNG.bitblt(source, out, left, top, out.width, out.height, 0, 0);
  return PNG.sync.write(out);
}
