// Keeps what the web benchmarks measure as data, for bench/pictures.py, in
// the JSON file named by GLSKETCH_BENCH_DATA (bench/run.sh names
// bench/results/web.json). A run replaces only the browsers and parts it
// measured, so that `bench/run.sh web 12 webkit` leaves the others' figures
// as they were; each part carries its own "measured" (commit, date, load
// from GLSKETCH_BENCH_MEASURED, set by bench/run.sh), as its figures may be
// of another day than its neighbours'. Without GLSKETCH_BENCH_DATA nothing
// is written.
import { existsSync, readFileSync, renameSync, writeFileSync } from 'node:fs';
import { loadavg } from 'node:os';

const file = process.env.GLSKETCH_BENCH_DATA;
const measured = JSON.parse(process.env.GLSKETCH_BENCH_MEASURED ?? 'null');
const kept = {};

// Notes values, an object of arrays and numbers, as browser's part.
export function keep(browser, part, values) {
  (kept[browser] ??= {})[part] = { measured: { ...measured, load_after: loadavg()[0] }, ...values };
}

// Writes what has been kept into the file, over what it held of those parts.
export function saveKept() {
  if (!file) return;
  const data = existsSync(file) ? JSON.parse(readFileSync(file, 'utf8')) : { browsers: {} };
  for (const [browser, parts] of Object.entries(kept)) Object.assign(data.browsers[browser] ??= {}, parts);
  // Browsers and parts in a fixed order, so that the file changes only where a figure did.
  const sorted = Object.fromEntries(Object.keys(data.browsers).sort().map((browser) =>
    [browser, Object.fromEntries(Object.keys(data.browsers[browser]).sort().map((part) => [part, data.browsers[browser][part]]))]));
  writeFileSync(`${file}.new`, `${JSON.stringify({ browsers: sorted }, null, 1)}\n`);
  renameSync(`${file}.new`, file);
}
