// Sums the "<suite> <passed> <failed>" lines of every suite (<results>/counts) into the closing
// line, after naming the failed tests (<results>/failures), the tests that passed only when tried
// again (<results>/flaky) and each suite's time (<results>/times, "<suite> <seconds>"), so the end
// of a long log says what broke. Exits with 1 when anything failed.
//   node scripts/summarize.mjs <results-dir>
import { existsSync, readFileSync } from 'node:fs';
import path from 'node:path';

const results = process.argv[2];
const read = (name) => {
  const file = path.join(results, name);
  return existsSync(file) ? readFileSync(file, 'utf8').trim() : '';
};
const lines = (name) =>
  read(name)
    .split('\n')
    .map((line) => line.trim().split(/\s+/))
    .filter(([first]) => first);

// A suite that ended without a result line (killed, or its script broke) counts as failed.
const reported = new Set(lines('counts').map(([suite]) => suite));
const missing = lines('expected')
  .map(([suite]) => suite)
  .filter((suite) => !reported.has(suite));
const failures = [read('failures'), ...missing.map((suite) => `${suite}: no result (see its log)`)]
  .filter(Boolean)
  .join('\n');
if (failures) console.log(`Failed:\n${failures.replace(/^/gm, '  ')}`);
const flaky = read('flaky');
if (flaky)
  console.log(`Flaky (failed, then passed when tried again):\n${flaky.replace(/^/gm, '  ')}`);
const times = new Map(lines('times').map(([suite, seconds]) => [suite, Number(seconds)]));
const duration = (seconds) => `${Math.floor(seconds / 60)} min ${seconds % 60} s`;
let passed = 0;
let failed = 0;
for (const [suite, p, f] of lines('counts')) {
  const time = times.has(suite) ? ` (${duration(times.get(suite))})` : '';
  console.log(`  ${suite}: ${p} passed, ${f} failed${time}`);
  passed += Number(p);
  failed += Number(f);
}
failed += missing.length;
console.log(`${passed} passed, ${failed} failed`);
process.exitCode = failed > 0 || passed === 0 ? 1 : 0;
