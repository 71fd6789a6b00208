// @vitest-environment node
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import * as SQLite from '@journeyapps/wa-sqlite';
import SQLiteESMFactory from '@journeyapps/wa-sqlite/dist/wa-sqlite.mjs';
import { beforeAll, describe, expect, it } from 'vitest';
import { withWholeTexts } from './wholeTexts';

type Api = ReturnType<typeof SQLite.Factory>;

// The engine the page runs, without the page's storage: a database in memory.
async function openEngine(): Promise<{ api: Api; module: Parameters<typeof withWholeTexts>[0] }> {
  const wasm = createRequire(import.meta.url).resolve('@journeyapps/wa-sqlite/dist/wa-sqlite.wasm');
  const module = await SQLiteESMFactory({ wasmBinary: readFileSync(wasm) });
  return { api: SQLite.Factory(module), module };
}

async function rows(api: Api, db: number, sql: string, values: unknown[] = []) {
  const result: unknown[][] = [];
  for await (const stmt of api.statements(db, sql)) {
    if (values.length) api.bind_collection(stmt, values as SQLiteCompatibleType[]);
    while ((await api.step(stmt)) === SQLite.SQLITE_ROW) result.push(api.row(stmt));
  }
  return result;
}

type SQLiteCompatibleType = Parameters<Api['bind']>[2];

describe('texts holding NUL characters', () => {
  let api: Api;
  let db: number;

  beforeAll(async () => {
    const engine = await openEngine();
    api = engine.api;
    withWholeTexts(engine.module, api as never);
    db = await api.open_v2(':memory:');
    await api.exec(db, 'CREATE TABLE texts (id INTEGER PRIMARY KEY, body TEXT)');
  });

  it('are cut at the first one by the engine as it comes', async () => {
    const engine = await openEngine();
    const plainDb = await engine.api.open_v2(':memory:');
    expect(
      await rows(engine.api, plainDb, 'SELECT ?, length(CAST(? AS BLOB))', ['a\0b', 'a\0b']),
    ).toEqual([['a', 1]]);
  });

  it.each([
    ['a NUL between letters', 'a\0b'],
    ['only NULs', '\0\0'],
    ['NULs at both ends', '\0tail and head\0'],
    ['NULs beside characters of two, three and four bytes', 'é\0€\0😀\0'],
    ['a NUL in a long text', `${'line of a fragment\n'.repeat(50)}\0${'é€😀'.repeat(20)}`],
    ['no NUL, plain letters', 'plain'],
    ['no NUL, wider characters', 'Grüße, 世界 😀'],
    ['no NUL, a long text', 'x'.repeat(100_000)],
    ['an empty text', ''],
  ])('are bound and read whole: %s', async (_case, text) => {
    await api.exec(db, 'DELETE FROM texts');
    await rows(api, db, 'INSERT INTO texts (id, body) VALUES (1, ?)', [text]);
    // SQLite's length() counts characters up to the first NUL; the bytes stored count them all.
    expect(await rows(api, db, 'SELECT body, length(CAST(body AS BLOB)) FROM texts')).toEqual([
      [text, new TextEncoder().encode(text).byteLength],
    ]);
    // Synced rows are stored as JSON: the text goes in escaped and comes out whole.
    expect(
      await rows(api, db, "SELECT json_extract(json_object('t', body), '$.t') FROM texts"),
    ).toEqual([[text]]);
  });

  it('still report a refused binding with the engine’s message', async () => {
    for await (const stmt of api.statements(db, 'SELECT ?')) {
      expect(() => api.bind_text(stmt, 2, 'a\0b')).toThrow(
        expect.objectContaining({
          code: SQLite.SQLITE_RANGE,
          message: 'column index out of range',
        }),
      );
    }
  });
});
