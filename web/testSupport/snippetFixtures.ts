// Snippet records for unit tests: every field at its plain default, so a test names only the
// fields its case is about.
import type { Fragment, Snippet } from '@/data/snippetTypes';

export function buildFragment(fields: Partial<Fragment> & Pick<Fragment, 'id'>): Fragment {
  return {
    snippetId: null,
    title: 'Part',
    content: '',
    language: 'plaintext',
    orderIndex: 0,
    createdAt: null,
    updatedAt: null,
    ...fields,
  };
}

export function buildSnippet(fields: Partial<Snippet> & Pick<Snippet, 'id'>): Snippet {
  return {
    title: '',
    description: '',
    fragments: [],
    tags: [],
    folderId: null,
    isFavorite: false,
    isShared: false,
    status: 'active',
    context: null,
    createdAt: null,
    updatedAt: null,
    ...fields,
  };
}
