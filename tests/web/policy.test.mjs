// The page's Content-Security-Policy allows its own files and nothing else:
// no other origin, no eval (WebAssembly's compilation aside), no inline
// script. The policy as written is checked directive by directive (and the
// check is shown to refuse each looser policy); in each browser the page
// then shows that the policy is in force. (Not for eval: code that the test
// runs in the tab through the browser's driver may always eval.)
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { BROWSERS, PAGE_FOLDER, browserForTests } from './browsers.mjs';
import { closeTab, openPage } from './tab.mjs';

// What each directive may allow. Unlisted fetch directives fall back to
// default-src, which must be 'none'.
const ALLOWED = {
  'default-src': ["'none'"],
  'script-src': ["'self'", "'wasm-unsafe-eval'"],
  'style-src': ["'self'"],
  'img-src': ["'self'"],
  // Served, the page's manifest and service worker (page.js).
  'manifest-src': ["'self'"],
  'worker-src': ["'self'"],
  'base-uri': ["'none'"],
  'form-action': ["'none'"],
};

// What is wrong with a policy's text; empty when it allows only the page's files.
export function policyProblems(text) {
  const problems = [];
  const directives = new Map();
  for (const part of text.split(';')) {
    const [name, ...sources] = part.trim().toLowerCase().split(/\s+/);
    if (!name) continue;
    if (directives.has(name)) problems.push(`${name} is given twice`);
    directives.set(name, sources);
  }
  for (const name of ['default-src', 'base-uri', 'form-action']) {
    if (!directives.has(name)) problems.push(`no ${name}: what it governs is allowed from anywhere`);
  }
  for (const [name, sources] of directives) {
    const allowed = ALLOWED[name];
    if (!allowed) {
      problems.push(`${name} is none of the directives the page needs`);
      continue;
    }
    const extra = sources.filter((source) => !allowed.includes(source));
    if (extra.length > 0) problems.push(`${name} allows ${extra.join(' ')}`);
  }
  return problems;
}

// The policies of the page's index.html, and whether anything runs or loads before them.
function pagePolicies(html) {
  const policies = [...html.matchAll(/<meta\s+http-equiv="Content-Security-Policy"\s+content="([^"]*)"\s*>/gi)];
  const firstLoad = html.search(/<(script|link|img|style)\b/i);
  return { policies: policies.map((match) => match[1]), first: policies.length > 0 && policies[0].index < firstLoad };
}

describe('the page\'s Content-Security-Policy', () => {
  test('allows the page\'s own files and nothing else', () => {
    const html = readFileSync(path.join(PAGE_FOLDER, 'index.html'), 'utf8');
    const { policies, first } = pagePolicies(html);
    assert.equal(policies.length, 1, 'the page should have one policy');
    assert.ok(first, 'something loads before the policy');
    assert.deepEqual(policyProblems(policies[0]), []);
    assert.doesNotMatch(html, /<script(?![^>]*\bsrc=)[^>]*>/i, 'the page has an inline script');
    assert.doesNotMatch(html, /\son[a-z]+\s*=/i, 'the page has an inline event handler');
  });

  test('the check refuses every looser policy', () => {
    const page = "default-src 'none'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'; img-src 'self'; " +
      "manifest-src 'self'; worker-src 'self'; base-uri 'none'; form-action 'none'";
    const looser = [
      page.replace("img-src 'self'", "img-src 'self' https://example.org"),
      page.replace("script-src 'self'", "script-src 'self' 'unsafe-eval'"),
      page.replace("script-src 'self'", "script-src 'self' 'unsafe-inline'"),
      page.replace("script-src 'self'", "script-src 'self' 'sha256-AAAA'"),
      page.replace("script-src 'self'", "script-src 'self' 'nonce-abc'"),
      page.replace("style-src 'self'", "style-src 'self' data:"),
      page.replace("default-src 'none'", "default-src 'self'"),
      page.replace("default-src 'none'; ", ''),
      page.replace("base-uri 'none'", 'base-uri *'),
      page.replace("worker-src 'self'", 'worker-src *'),
      page.replace("worker-src 'self'", "worker-src 'self' blob:"),
      page.replace("manifest-src 'self'", "manifest-src 'self' https://example.org"),
      `${page}; connect-src http:`,
    ];
    assert.deepEqual(policyProblems(page), []);
    for (const policy of looser) assert.notDeepEqual(policyProblems(policy), [], `passed: ${policy}`);
  });

  for (const name of Object.keys(BROWSERS)) {
    describe(name, () => {
      const browser = browserForTests(name);

      test('is in force: inline scripts and other origins are refused', async () => {
        const tab = await openPage(browser, browser.url);
        const seen = await tab.page.evaluate(async () => {
          const refused = [];
          document.addEventListener('securitypolicyviolation', (event) => refused.push(event.effectiveDirective));
          const script = document.createElement('script');
          script.textContent = 'window.inlineRan = true;';
          document.head.append(script);
          const button = document.createElement('button');
          button.setAttribute('onclick', 'window.handlerRan = true;');
          document.body.append(button);
          button.click();
          button.remove();
          const image = new Image();
          await new Promise((resolve) => {
            image.onerror = image.onload = resolve;
            image.src = 'http://127.0.0.2:9/picture.png';
          });
          await new Promise((resolve) => setTimeout(resolve, 100));
          return { inline: window.inlineRan === true, handler: window.handlerRan === true, refused: refused.sort() };
        });
        await closeTab(tab);
        assert.equal(seen.inline, false, 'an inline script ran');
        assert.equal(seen.handler, false, 'an inline event handler ran');
        assert.ok(seen.refused.includes('img-src'), `the other origin's picture was not refused: ${seen.refused}`);
        assert.ok(seen.refused.some((directive) => directive.startsWith('script-src')),
          `the inline scripts were not refused by the policy: ${seen.refused}`);
      });
    });
  }
});
