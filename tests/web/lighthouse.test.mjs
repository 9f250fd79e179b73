// Lighthouse on the page served as scripts/web.sh serves it (lighthouse.mjs),
// on Lighthouse's phone and desktop: accessibility and best practices at 100,
// and every SEO audit passing but robots-txt. These do not move with the
// machine's speed; performance, which does, is bench/run.sh web's.
//
// robots-txt is fetched by Lighthouse from inside the page, whose policy
// lets it fetch nothing of the kind (docs/web.md says more): it fails on any
// host, and the policy is not loosened for a tool.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { AUDITED, PROFILES, audit, failing, serveAsWebSh } from './lighthouse.mjs';

// Each category: whether its score must be 100, and the audits let fail.
const EXPECTED = [
  { category: 'accessibility', full: true, except: [] },
  { category: 'best-practices', full: true, except: [] },
  { category: 'seo', full: false, except: ['robots-txt'] },
];

for (const record of AUDITED) for (const profile of Object.keys(PROFILES)) {
  describe(`Lighthouse on ${record.name}, ${profile}`, () => {
    let server = null;
    let lhr = null;
    before(async () => {
      server = await serveAsWebSh();
      lhr = await audit(record, server.url, profile, EXPECTED.map(({ category }) => category));
    });
    after(async () => {
      await server?.close();
    });

    for (const { category, full, except } of EXPECTED) {
      test(`${category}: every audit passes${except.length ? ` but ${except.join(', ')}` : ''}` +
        `${full ? ', scoring 100' : ''}`, () => {
        const scored = lhr.categories[category].auditRefs.filter(({ id }) => lhr.audits[id].score !== null);
        assert.ok(scored.length > 0, `Lighthouse scored no audit of ${category}`);
        assert.deepEqual(failing(lhr, category, except), []);
        if (full) assert.equal(lhr.categories[category].score, 1);
      });
    }
  });
}
