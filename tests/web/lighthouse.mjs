// Lighthouse (tests/web's lockfile pins it) on glsketch's page as a person
// would serve it: at a host's root, by Python's http.server, as
// scripts/web.sh serves it, not by the tests' own server, which adds the
// tests' scripts and forbids caching. Used by lighthouse.test.mjs, which
// holds the scores that do not move with the machine's speed, and by
// bench/web_lighthouse.mjs, which measures performance, which does.
//
// Lighthouse drives the browser of the record that has the ability, started
// as the tests start it (startBrowser: SwiftShader, pinned fonts), through a
// tab of its own; the profiles are Lighthouse's own phone (its default) and
// desktop. package.json pins the two packages that Lighthouse's trace engine
// asks for as "latest" (its overrides), or npm ci would refuse the lockfile
// as soon as either published a new version.
import { spawn } from 'node:child_process';
import lighthouse from 'lighthouse';
import desktopConfig from 'lighthouse/core/config/desktop-config.js';
import { BROWSERS, PAGE_FOLDER, startBrowser } from './browsers.mjs';

export const PROFILES = { phone: undefined, desktop: desktopConfig };
export const AUDITED = Object.values(BROWSERS).filter((record) => record.can.lighthouse);

// Serves folder at a free port of 127.0.0.1 as scripts/web.sh does; resolves
// to { url, close }.
export function serveAsWebSh(folder = PAGE_FOLDER) {
  const server = spawn('python3', ['-u', '-m', 'http.server', '--bind', '127.0.0.1', '--directory', folder, '0'],
    { stdio: ['ignore', 'pipe', 'ignore'] });
  return new Promise((resolve, reject) => {
    let said = '';
    server.on('error', reject);
    server.on('exit', (code) => reject(new Error(`python3 -m http.server ended (${code}): ${said}`)));
    server.stdout.on('data', (chunk) => {
      said += chunk;
      const port = said.match(/port (\d+)/)?.[1];
      if (!port) return;
      server.stdout.removeAllListeners('data');
      server.stdout.resume();
      resolve({
        url: `http://127.0.0.1:${port}/`,
        close: () => new Promise((done) => {
          server.removeAllListeners('exit');
          server.on('exit', done);
          server.kill();
        }),
      });
    });
  });
}

// Lighthouse's report (its lhr) of url in the profile named, for the
// categories named.
export async function audit(record, url, profile, categories) {
  const browser = await startBrowser(record.name);
  try {
    const page = await browser.browser.newPage();
    const result = await lighthouse(url, { logLevel: 'error', output: 'json', onlyCategories: categories },
      PROFILES[profile], page);
    if (result.lhr.runtimeError) throw new Error(`Lighthouse: ${result.lhr.runtimeError.message}`);
    return result.lhr;
  } finally {
    await browser.close();
  }
}

// The audits of a category that do not pass: "id: title (score)", where a
// passing audit scores 1, or has no score (informative, manual, not applicable).
export function failing(lhr, category, except = []) {
  return lhr.categories[category].auditRefs.map(({ id }) => lhr.audits[id])
    .filter((audit) => audit.score !== null && audit.score < 1 && !except.includes(audit.id))
    .map((audit) => `${audit.id}: ${audit.title} (${audit.score})`);
}
