// Sums the "<suite> <passed> <failed>" lines of every suite into the closing line.
import { readFileSync } from 'node:fs';

let passed = 0;
let failed = 0;
for (const line of readFileSync(process.argv[2], 'utf8').split('\n')) {
  const [suite, p, f] = line.trim().split(/\s+/);
  if (!suite) continue;
  console.log(`  ${suite}: ${p} passed, ${f} failed`);
  passed += Number(p);
  failed += Number(f);
}
console.log(`${passed} passed, ${failed} failed`);
