// Put first in the page's <head> by the tests' server (browsers.mjs) for a
// browser whose console is read from the page, as WebKit's WebDriver has no
// console log: keeps what the page writes to the console, its uncaught errors,
// the files it failed to load and what its policy blocked, for the tests to
// read (readConsole in tab.mjs, webkit.mjs).
//
// It cannot see what the browser writes to the console by itself, with no
// event for the page: WebGL's warnings, for one ("WebGL: INVALID_OPERATION"),
// and a failed fetch() that the page catches. Nor the service worker's
// console, nor anything written after the tests' last look (as the page
// unloads). The other browsers' tests see all of those.
//
// The tests' server also puts it at the head of page.js, for a page started
// offline by its worker, which keeps none of the tests' files: there it comes
// after the page's <head>, and misses what failed to load before.
(() => {
  if (window.glsketchConsoleSeen) return;
  const seen = [];
  window.glsketchConsoleSeen = seen;
  for (const type of ['log', 'info', 'warn', 'error', 'debug', 'trace']) {
    const write = console[type];
    console[type] = function watched(...values) {
      seen.push({ kind: 'console', type, text: values.map(String).join(' ') });
      return write.apply(this, values);
    };
  }
  const assertion = console.assert;
  console.assert = function watched(condition, ...values) {
    if (!condition) seen.push({ kind: 'console', type: 'assert', text: values.map(String).join(' ') });
    return assertion.call(this, condition, ...values);
  };
  // Capturing: a file that failed to load fires error on its element, and
  // that does not bubble.
  window.addEventListener('error', (event) => {
    if (event.target instanceof Element) {
      const element = event.target;
      seen.push({ kind: 'console', type: 'error',
        text: `failed to load ${element.src || element.href || element.tagName}` });
    } else {
      seen.push({ kind: 'pageerror', text: `${event.message} (${event.filename}:${event.lineno})` });
    }
  }, true);
  window.addEventListener('unhandledrejection', (event) => {
    seen.push({ kind: 'pageerror', text: `unhandled rejection: ${event.reason}` });
  });
  document.addEventListener('securitypolicyviolation', (event) => {
    seen.push({ kind: 'console', type: 'error',
      text: `the page's policy blocked ${event.blockedURI} (${event.violatedDirective})` });
  });
})();
