// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { answerReadImport, RECORDS_PER_REPLY, type ReadImportReply } from './importFileReader';
import type { ImportFormat } from './importRecords';

async function replies(text: string, format: ImportFormat = 'tavrin'): Promise<ReadImportReply[]> {
  const posted: ReadImportReply[] = [];
  await answerReadImport({ file: new Blob([text]), format }, (reply) => posted.push(reply));
  return posted;
}

describe('the import file worker’s answer', () => {
  it('posts the records in parts of a bounded size, in order, then done', async () => {
    const count = RECORDS_PER_REPLY * 2 + 3;
    const file = Array.from({ length: count }, (_, index) => ({ title: `Snippet ${index}` }));
    const posted = await replies(`\uFEFF${JSON.stringify(file)}`);

    expect(posted.map((reply) => reply.kind)).toEqual(['records', 'records', 'records', 'done']);
    const records = posted.flatMap((reply) => (reply.kind === 'records' ? reply.records : []));
    expect(records.map((record) => record.title)).toEqual(file.map((record) => record.title));
    expect(records[0]).toMatchObject({ description: '', folder: null, tags: [], fragments: [] });
  });

  it.each([
    ['not JSON', 'tavrin', 'oops', /JSON/],
    ['an object', 'tavrin', '{}', /^Invalid Tavrin format: expected an array of snippets$/],
    ['no snippets', 'tavrin', '[]', /^No snippets found to import$/],
    [
      'a SnippetsLab file without snippets',
      'snippetslab',
      '{"contents":{}}',
      /^Invalid SnippetsLab format: expected contents.snippets array$/,
    ],
    ['a wrong-typed field', 'tavrin', '[{"title":1}]', /^Snippet 1: "title" must be text/],
  ] as const)(
    'answers %s with one failure carrying the import’s message',
    async (_, format, text, message) => {
      const posted = await replies(text, format);
      expect(posted).toEqual([{ kind: 'failed', message: expect.stringMatching(message) }]);
    },
  );
});
