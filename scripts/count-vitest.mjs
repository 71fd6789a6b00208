// Prints "<suite> <passed> <failed>" from a Vitest JSON report; a missing report counts as one failure.
import { readFileSync } from 'node:fs';

const [suite, file] = process.argv.slice(2);
try {
  const report = JSON.parse(readFileSync(file, 'utf8'));
  const failedSuites = report.testResults.filter(
    (r) => r.status === 'failed' && r.assertionResults.length === 0,
  ).length;
  console.log(`${suite} ${report.numPassedTests} ${report.numFailedTests + failedSuites}`);
} catch {
  console.log(`${suite} 0 1`);
}
