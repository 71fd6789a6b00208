import { describe, expect, it } from 'vitest';
import { readImportFile } from './importRecords';
import { readSnippetsLabExport } from './readSnippetsLabExport';
import { importLanguageRules as rules } from './importLanguageRules';

const READ_AT = '2025-05-05T05:05:05.555Z';

function snippetsLab(contents: Record<string, unknown>): unknown {
  return { app: { name: 'SnippetsLab', version: '2.5' }, schema: 3, contents };
}

describe('readImportFile, own format', () => {
  it.each([
    ['text that is not JSON', '{"title": ', /JSON/],
    [
      'an object instead of an array',
      '{"title": "x"}',
      /^Invalid Tavrin format: expected an array of snippets$/,
    ],
    ['an empty array', '[]', /^No snippets found to import$/],
    [
      'a record that is not an object',
      '[{"title":"ok"}, 7]',
      /^Snippet 2 is a number, not a snippet object$/,
    ],
    [
      'a title of the wrong type',
      '[{"title": 42}]',
      /^Snippet 1: "title" must be text, not a number$/,
    ],
    ['tags that are not a list', '[{"tags": "a,b"}]', /^Snippet 1: "tags" must be a list of names/],
    [
      'a tag that is not text',
      '[{"tags": ["a", {"name": "b"}]}]',
      /^Snippet 1: every tag must be text/,
    ],
    [
      'a folder that is not text',
      '[{"folder": ["x"]}]',
      /^Snippet 1: "folder" must be text, not an array$/,
    ],
    [
      'a fragment that is not an object',
      '[{"fragments": ["code"]}]',
      /^Snippet 1, fragment 1 is a string/,
    ],
    [
      'fragment content of the wrong type',
      '[{"fragments": [{"content": 5}]}]',
      /"content" must be text/,
    ],
    [
      'a language of the wrong type',
      '[{"fragments": [{"language": 1}]}]',
      /"language" must be text/,
    ],
    ['a time of the wrong type', '[{"created_at": 1700000000}]', /"created_at" must be text/],
  ])('refuses %s with a clear message', (_case, text, message) => {
    expect(() => readImportFile(text, 'tavrin', rules)).toThrow(message);
  });

  it('applies the defaults of missing and empty keys and ignores unknown ones', () => {
    const text = JSON.stringify([
      {
        id: 'dup',
        extra: { nested: true },
        title: null,
        fragments: [{}, { title: '', language: null }],
      },
      { id: 'dup', title: '', description: '', folder: '', tags: ['a', '', 'a'], context: '' },
      { title: 'x', fragments: 'not a list', created_at: '', updated_at: '' },
    ]);
    const [first, second, third] = readImportFile(`\uFEFF${text}`, 'tavrin', rules);
    expect(first).toEqual({
      title: 'Untitled',
      description: '',
      folder: null,
      tags: [],
      isFavorite: false,
      createdAt: null,
      updatedAt: null,
      fragments: [
        { title: 'Fragment 1', content: '', language: 'plaintext' },
        { title: 'Fragment 2', content: '', language: 'plaintext' },
      ],
      context: null,
    });
    expect(second).toMatchObject({ title: '', folder: null, tags: ['a', 'a'], context: null });
    expect(third).toMatchObject({ fragments: [], createdAt: null, updatedAt: null });
  });

  it.each([
    [true, true],
    ['yes', true],
    [1, true],
    [{}, true],
    [false, false],
    [null, false],
    [0, false],
    ['', false],
    [undefined, false],
  ])('reads is_favorite %j as %s', (value, favorite) => {
    const [record] = readImportFile(JSON.stringify([{ is_favorite: value }]), 'tavrin', rules);
    expect(record!.isFavorite).toBe(favorite);
  });

  it('resolves fragment languages: a known name, an unknown one stored as none', () => {
    const [record] = readImportFile(
      JSON.stringify([
        { fragments: [{ language: 'Python' }, { language: 'yaml' }, { language: '' }] },
      ]),
      'tavrin',
      rules,
    );
    expect(record!.fragments.map((fragment) => fragment.language)).toEqual(['python', null, null]);
  });
});

describe('readSnippetsLabExport', () => {
  it.each([
    ['no contents', {}],
    ['contents without snippets', { contents: { folders: [] } }],
    ['snippets that are not a list', { contents: { snippets: {} } }],
    ['an array at the top', [{ contents: { snippets: [] } }]],
  ])('refuses %s', (_case, value) => {
    expect(() => readSnippetsLabExport(value, rules.lexerToLanguage)).toThrow(
      'Invalid SnippetsLab format: expected contents.snippets array',
    );
  });

  it('files snippets under nested sub-folders by the sub-folder’s own title, at any depth', () => {
    let deepest: Record<string, unknown> = { uuid: 'deep-2000', title: 'Bottom' };
    for (let depth = 1999; depth >= 1; depth -= 1) {
      deepest = { uuid: `deep-${depth}`, title: `Level ${depth}`, children: [deepest] };
    }
    const value = snippetsLab({
      folders: [
        {
          uuid: 'top',
          title: 'Work',
          children: [
            { uuid: 'mid', title: 'Scripts', children: [{ uuid: 'leaf', title: 'Deploy' }] },
          ],
        },
        deepest,
      ],
      snippets: [
        { title: 'a', folder: 'top' },
        { title: 'b', folder: 'mid' },
        { title: 'c', folder: 'leaf' },
        { title: 'd', folder: 'deep-2000' },
        { title: 'e', folder: 'unknown-uuid' },
        { title: 'f' },
      ],
    });
    const records = readSnippetsLabExport(value, rules.lexerToLanguage, READ_AT);
    expect(records.map((record) => record.folder)).toEqual([
      'Work',
      'Scripts',
      'Deploy',
      'Bottom',
      undefined,
      undefined,
    ]);
  });

  it('maps tags, dates and fragments, ignoring the keys it does not read', () => {
    const value = snippetsLab({
      smartGroups: [{ uuid: 'sg', title: 'Recent', predicate: 'x' }],
      tags: [
        { uuid: 't1', title: 'first spelling' },
        { uuid: 't2', title: '' },
        { uuid: 't1', title: 'Shell' },
      ],
      snippets: [
        {
          uuid: 'same',
          title: '',
          tags: ['t1', 't2', 'missing'],
          dateCreated: '2020-01-01T00:00:00Z',
          dateModified: '2021-01-01T00:00:00Z',
          fragments: [
            { title: 'Run', content: 'ls -la', language: 'BashLexer', note: 'a note' },
            { content: 'SELECT 1', language: 'PostgresLexer' },
            { title: 'Yaml', language: 'YamlLexer' },
            { title: 'None', language: '' },
          ],
        },
        { uuid: 'same', title: 'Second', tags: ['t2'], fragments: [] },
      ],
    });
    const [first, second] = readSnippetsLabExport(value, rules.lexerToLanguage, READ_AT);
    expect(first).toEqual({
      title: 'Untitled',
      description: '',
      tags: ['Shell'],
      is_favorite: false,
      created_at: '2020-01-01T00:00:00Z',
      updated_at: '2021-01-01T00:00:00Z',
      fragments: [
        { title: 'Run', content: 'ls -la', language: 'bash' },
        { title: 'Fragment 2', content: 'SELECT 1', language: 'sql' },
        { title: 'Yaml', content: '', language: 'plaintext' },
        { title: 'None', content: '', language: 'plaintext' },
      ],
    });
    expect(second).toEqual({
      title: 'Second',
      description: '',
      is_favorite: false,
      created_at: READ_AT,
      updated_at: READ_AT,
    });
  });

  it('goes through the own format’s checks: a folder title that is not text is refused', () => {
    const text = JSON.stringify(
      snippetsLab({ folders: [{ uuid: 'f', title: 12 }], snippets: [{ title: 'a', folder: 'f' }] }),
    );
    expect(() => readImportFile(text, 'snippetslab', rules)).toThrow(
      'Snippet 1: "folder" must be text, not a number',
    );
  });

  it('reports no snippets for an export with an empty snippet list', () => {
    expect(() =>
      readImportFile(JSON.stringify(snippetsLab({ snippets: [] })), 'snippetslab', rules),
    ).toThrow('No snippets found to import');
  });
});
