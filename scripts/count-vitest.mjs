// Prints "<suite> <passed> <failed>" from a Vitest JSON report; a missing report counts as one failure.
// With a third argument, appends each failed test's name and the first lines of its error to that
// file, so the closing summary can name them; with a fourth, the same of each test that passed only
// when tried again (a flaky test: its failed tries' errors stay in the report).
import { appendFileSync, readFileSync } from 'node:fs';

const [suite, file, failuresFile, flakyFile] = process.argv.slice(2);
const noteFailure = (text) => failuresFile && appendFileSync(failuresFile, `${text}\n`);
const noteFlaky = (text) => flakyFile && appendFileSync(flakyFile, `${text}\n`);
try {
  const report = JSON.parse(readFileSync(file, 'utf8'));
  let failedSuites = 0;
  for (const result of report.testResults) {
    const where = result.name.replace(`${process.cwd()}/`, '');
    if (result.status === 'failed' && result.assertionResults.length === 0) {
      failedSuites += 1;
      noteFailure(`${suite}: ${where}: ${firstLines(result.message)}`);
    }
    for (const test of result.assertionResults) {
      const line = `${suite}: ${where} > ${test.fullName}: ${firstLines(test.failureMessages?.[0])}`;
      if (test.status === 'failed') noteFailure(line);
      else if (test.status === 'passed' && test.failureMessages?.length) noteFlaky(line);
    }
  }
  let failed = report.numFailedTests + failedSuites;
  // A run that broke outside any test (its global set-up, an unhandled error) or ran none is a
  // failure, not an empty pass.
  if (report.numTotalTests === 0) {
    noteFailure(`${suite}: ran no test (see its log)`);
    failed = Math.max(failed, 1);
  } else if (report.success === false && failed === 0) {
    noteFailure(`${suite}: failed outside any test (see its log)`);
    failed = 1;
  }
  console.log(`${suite} ${report.numPassedTests} ${failed}`);
} catch {
  noteFailure(`${suite}: no readable report at ${file}`);
  console.log(`${suite} 0 1`);
}

function firstLines(text = '') {
  return text.split('\n').slice(0, 3).join(' | ').slice(0, 400);
}
