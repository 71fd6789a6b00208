// Sums the "<suite> <passed> <failed>" lines of every suite into the closing line, after naming
// the failed tests (when a failures file is given) so the end of a long log says what broke.
import { existsSync, readFileSync } from 'node:fs';

const [countsFile, failuresFile] = process.argv.slice(2);
if (failuresFile && existsSync(failuresFile)) {
  const failures = readFileSync(failuresFile, 'utf8').trim();
  if (failures) console.log(`Failed:\n${failures.replace(/^/gm, '  ')}`);
}
let passed = 0;
let failed = 0;
for (const line of readFileSync(countsFile, 'utf8').split('\n')) {
  const [suite, p, f] = line.trim().split(/\s+/);
  if (!suite) continue;
  console.log(`  ${suite}: ${p} passed, ${f} failed`);
  passed += Number(p);
  failed += Number(f);
}
console.log(`${passed} passed, ${failed} failed`);
