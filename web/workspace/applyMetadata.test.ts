import { describe, expect, it, vi } from 'vitest';
import type { Fragment } from '@/data/snippetTypes';
import { applyMetadata, type MetadataTarget } from './applyMetadata';

function fragment(id: string, title: string, language: string): Fragment {
  return {
    id,
    snippetId: 's-1',
    title,
    content: '',
    language,
    orderIndex: 0,
    createdAt: null,
    updatedAt: null,
  };
}

function target(overrides: Partial<MetadataTarget> = {}) {
  const calls = {
    snippet: [] as unknown[],
    fragment: [] as unknown[],
    folders: [] as string[],
    tags: [] as string[],
  };
  let next = 0;
  const value: MetadataTarget = {
    snippetId: 's-1',
    fragments: () => [fragment('f-1', 'Main', 'plaintext'), fragment('f-2', 'Other', 'python')],
    folders: [{ id: 'fo-1', name: 'Work', icon: null, parent_id: null, user_id: 'u' }],
    tags: [
      { id: 't-1', name: 'Shell', color: 'bg-blue-200', user_id: 'u' },
      { id: 't-2', name: 'db', color: 'bg-green-200', user_id: 'u' },
    ],
    setLocalTitle: vi.fn(),
    setLocalDescription: vi.fn(),
    createFolder: async (name) => {
      calls.folders.push(name);
      return { id: `new-folder-${name}`, name, icon: null, parent_id: null, user_id: 'u' };
    },
    createTag: async (name) => {
      calls.tags.push(name);
      return { id: `new-tag-${++next}`, name, color: 'bg-slate-200', userId: 'u', silent: true };
    },
    updateSnippet: (input) => calls.snippet.push(input),
    updateFragment: (input) => calls.fragment.push(input),
    ...overrides,
  };
  return { value, calls };
}

describe('applying AI metadata', () => {
  it('matches folders and tags by trimmed name without regard to case, creating the rest', async () => {
    const { value, calls } = target();
    await applyMetadata(
      {
        title: 'Backup job',
        description: 'Nightly dump',
        folder: '  work ',
        tags: [' shell', 'cron', 'SHELL', 'db', 'ops'],
      },
      value,
    );
    expect(calls.folders).toEqual([]);
    expect(calls.tags).toEqual(['cron', 'ops']);
    expect(calls.snippet).toEqual([
      {
        id: 's-1',
        title: 'Backup job',
        description: 'Nightly dump',
        folder_id: 'fo-1',
        tags: ['t-1', 't-2', 'new-tag-1', 'new-tag-2'],
      },
    ]);
    expect(value.setLocalTitle).toHaveBeenCalledWith('Backup job');
  });

  it('creates a missing folder and keeps going when a creation fails', async () => {
    const { value, calls } = target({
      createTag: () => Promise.reject(new Error('offline')),
    });
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    await applyMetadata({ folder: ' Scripts ', tags: ['new-one'] }, value);
    expect(calls.snippet).toEqual([{ id: 's-1', folder_id: 'new-folder-Scripts' }]);
    expect(errors).toHaveBeenCalledWith('Failed to create tag:', expect.any(Error));
    errors.mockRestore();
  });

  it.each([
    ['an empty title and description', { title: '', description: '' }],
    ['an empty tag list', { tags: [] }],
    ['nothing at all', {}],
  ])('writes no snippet update for %s', async (_case, update) => {
    const { value, calls } = target();
    await applyMetadata(update, value);
    expect(calls.snippet).toEqual([]);
    expect(value.setLocalTitle).not.toHaveBeenCalled();
  });

  it('writes only the fragments whose title or language differs, never a null suggestion', async () => {
    const { value, calls } = target();
    await applyMetadata(
      {
        fragmentTitles: { 'f-1': 'Main', 'f-2': '', 'f-9': 'gone' },
        fragmentLanguages: { 'f-1': 'bash', 'f-2': null },
      },
      value,
    );
    expect(calls.fragment).toEqual([
      { id: 'f-1', snippetId: 's-1', language: 'bash' },
      { id: 'f-2', snippetId: 's-1', title: '' },
    ]);
  });

  it('undoes a run by applying its snapshot through the same steps', async () => {
    const { value, calls } = target({
      fragments: () => [fragment('f-1', 'AI title', 'bash'), fragment('f-2', 'AI two', 'python')],
    });
    await applyMetadata(
      {
        title: 'Before',
        tags: ['db'],
        fragmentTitles: { 'f-1': 'Main', 'f-2': 'Other' },
        fragmentLanguages: { 'f-1': 'plaintext', 'f-2': 'python' },
      },
      value,
    );
    expect(calls.snippet).toEqual([{ id: 's-1', title: 'Before', tags: ['t-2'] }]);
    expect(calls.fragment).toEqual([
      { id: 'f-1', snippetId: 's-1', title: 'Main', language: 'plaintext' },
      { id: 'f-2', snippetId: 's-1', title: 'Other' },
    ]);
  });

  it('an Undo snapshot writes the empty fields it holds too', async () => {
    const { value, calls } = target({
      fragments: () => [fragment('f-1', 'AI title', 'bash')],
    });
    await applyMetadata(
      {
        restore: true,
        description: '',
        folder: null,
        tags: [],
        fragmentTitles: { 'f-1': null },
      },
      value,
    );
    expect(calls.snippet).toEqual([{ id: 's-1', description: '', folder_id: null, tags: [] }]);
    expect(calls.fragment).toEqual([{ id: 'f-1', snippetId: 's-1', title: '' }]);
    expect(value.setLocalDescription).toHaveBeenCalledWith('');
  });

  it('settles once the writes are stored and rejects when one fails', async () => {
    const { value } = target({ updateSnippet: () => Promise.reject(new Error('refused')) });
    await expect(applyMetadata({ title: 'New' }, value)).rejects.toThrow('refused');
  });
});
