// Preparing a statement that writes a synced table compiles the sync layer's triggers behind its
// view each time: at 10,000 imported snippets that was a quarter of the page's busy time. The sync
// layer can keep prepared statements by their text, but a kept statement holds what its last run
// left: its bound values (a parameter passed as `undefined` keeps the last run's value where a new
// statement binds NULL) and, after a failed run, that run's error, which a reset may hand back
// again. Each run here starts from a reset statement with nothing bound, so a kept one behaves as
// a newly prepared one. (The class is not in the package's public entry; the alias names the very
// file the sync layer itself loads.)
import { RawSqliteConnection } from '@sync-statement-runner';

/** How many statements each connection keeps prepared, by their text. */
export const KEPT_STATEMENTS = 64;

interface StatementApi {
  reset(stmt: number): Promise<number>;
  clear_bindings(stmt: number): number;
}

type StepThrough = (api: StatementApi, stmt: number, ...rest: unknown[]) => Promise<unknown>;

let wrapped = false;

/**
 * Makes every run of a kept statement start clean (before the first connection opens) and says how
 * many statements a connection may keep: none where the sync layer's runner is not as expected.
 */
export function keptStatements(): number {
  if (wrapped) return KEPT_STATEMENTS;
  const prototype = RawSqliteConnection.prototype as unknown as {
    stepThroughStatement?: StepThrough;
  };
  const stepThrough = prototype.stepThroughStatement;
  if (typeof stepThrough !== 'function') {
    console.warn(
      'Statements are prepared afresh for every run: the runner to clean them is missing',
    );
    return 0;
  }
  wrapped = true;
  prototype.stepThroughStatement = async function (api, stmt, ...rest) {
    try {
      await api.reset(stmt);
    } catch {
      // The failure of the statement's previous run, already reported to that run's caller.
    }
    api.clear_bindings(stmt);
    return stepThrough.call(this, api, stmt, ...rest);
  };
  return KEPT_STATEMENTS;
}
