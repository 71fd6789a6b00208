import { describe, expect, it } from 'vitest';
import type { Folder } from '@/data/useFolders';
import type { Fragment, Snippet } from '@/data/snippetTypes';
import { exportFileName, serializeExport, toExportedSnippets } from './exportedSnippet';

const FOLDERS: Folder[] = [
  { id: 'f-1', name: 'Algorithms', icon: null, parent_id: null, user_id: 'u' },
];

function fragment(overrides: Partial<Fragment> = {}): Fragment {
  return {
    id: 'fr',
    snippetId: 's',
    title: 'Main',
    content: 'print(1)',
    language: 'python',
    orderIndex: 0,
    createdAt: 'c',
    updatedAt: 'u',
    ...overrides,
  };
}

function snippet(overrides: Partial<Snippet> = {}): Snippet {
  return {
    id: 's',
    title: 'Title',
    description: 'About it',
    fragments: [fragment()],
    tags: [{ id: 't', name: 'Python', color: 'bg-blue-200' }],
    folderId: 'f-1',
    isFavorite: true,
    isShared: true,
    status: 'active',
    context: 'Why',
    createdAt: '2025-01-01T00:00:00.000Z',
    updatedAt: '2025-02-01T00:00:00.000Z',
    ...overrides,
  };
}

describe('toExportedSnippets', () => {
  it('writes every key in file order, with updated_at before created_at and context last', () => {
    const [record] = toExportedSnippets([snippet()], FOLDERS);
    expect(Object.keys(record!)).toEqual([
      'title',
      'description',
      'folder',
      'tags',
      'is_favorite',
      'updated_at',
      'created_at',
      'fragments',
      'context',
    ]);
    expect(record).toEqual({
      title: 'Title',
      description: 'About it',
      folder: 'Algorithms',
      tags: ['Python'],
      is_favorite: true,
      updated_at: '2025-02-01T00:00:00.000Z',
      created_at: '2025-01-01T00:00:00.000Z',
      fragments: [{ title: 'Main', content: 'print(1)', language: 'python' }],
      context: 'Why',
    });
  });

  it.each([
    ['an empty description', { description: '' }, 'description'],
    ['no context', { context: null }, 'context'],
    ['no tags', { tags: [] }, 'tags'],
    ['a folder that no longer exists', { folderId: 'gone' }, 'folder'],
    ['no folder', { folderId: null }, 'folder'],
  ])('leaves the key out for %s', (_case, overrides, key) => {
    const [record] = toExportedSnippets([snippet(overrides)], FOLDERS);
    expect(record).not.toHaveProperty(key);
  });

  it('keeps an empty fragment list and writes a missing language as null', () => {
    const [empty, nullLanguage] = toExportedSnippets(
      [snippet({ fragments: [] }), snippet({ fragments: [fragment({ language: null })] })],
      FOLDERS,
    );
    expect(serializeExport([empty!])).toContain('"fragments": []');
    expect(nullLanguage!.fragments[0]).toEqual({
      title: 'Main',
      content: 'print(1)',
      language: null,
    });
  });
});

describe('serializeExport', () => {
  it('gives "[]" for an empty library', () => {
    expect(serializeExport([])).toBe('[]');
  });

  it('indents by two spaces, keeps characters outside ASCII and ends without a line break', () => {
    const text = serializeExport(
      toExportedSnippets([snippet({ title: 'Größe ✓', fragments: [] })], []),
    );
    expect(text.startsWith('[\n  {\n    "title": "Größe ✓",')).toBe(true);
    expect(text.endsWith('}\n]')).toBe(true);
  });
});

describe('exportFileName', () => {
  it('uses the UTC date, also shortly after local midnight east of UTC', () => {
    expect(exportFileName(new Date('2025-03-01T23:30:00.000Z'))).toBe(
      'snippets-export-2025-03-01.json',
    );
    expect(exportFileName(new Date('2025-03-02T00:30:00+02:00'))).toBe(
      'snippets-export-2025-03-01.json',
    );
  });
});
