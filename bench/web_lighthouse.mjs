// Lighthouse's performance score of the page, served as scripts/web.sh
// serves it, on Lighthouse's phone and desktop (tests/web/lighthouse.mjs
// runs it; the page's tests hold the other categories). Lighthouse simulates
// the score from a trace, and it moves with the machine's load, so it is
// measured here rather than tested. Fails when a score is under the target
// of docs/performance.md, after keeping the scores and their metrics.
//
//   node bench/web_lighthouse.mjs PAGE_FOLDER   (bench/run.sh web)
import { AUDITED, PROFILES, audit, serveAsWebSh } from '../tests/web/lighthouse.mjs';
import { keep, saveKept } from './bench_data.mjs';

const TARGET = 0.98;  // within a point or two of 100
const METRICS = ['first-contentful-paint', 'largest-contentful-paint', 'total-blocking-time', 'cumulative-layout-shift',
  'speed-index'];

const [folder] = process.argv.slice(2);
if (!folder) {
  console.error('usage: node bench/web_lighthouse.mjs PAGE_FOLDER');
  process.exit(2);
}
let missed = false;
const server = await serveAsWebSh(folder);
try {
  for (const record of AUDITED) {
    const scores = {};
    for (const profile of Object.keys(PROFILES)) {
      const lhr = await audit(record, server.url, profile, ['performance']);
      const { score } = lhr.categories.performance;
      scores[profile] = { score, ...Object.fromEntries(METRICS.map((id) => [id, lhr.audits[id].numericValue])) };
      missed ||= score < TARGET;
      console.log(`${record.name}: Lighthouse ${lhr.lighthouseVersion}, ${profile}: performance ${Math.round(score * 100)} ` +
        `(target ${TARGET * 100}: ${score < TARGET ? 'missed' : 'met'}); ` +
        METRICS.map((id) => `${id} ${lhr.audits[id].displayValue}`).join(', '));
    }
    keep(record.name, 'lighthouse', scores);
  }
} finally {
  await server.close();
}
saveKept();
if (missed) {
  console.error('web_lighthouse: a performance score under the target (it moves with the load: run again on a quieter machine)');
  process.exit(1);
}
