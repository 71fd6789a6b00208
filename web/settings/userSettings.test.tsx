import { act, renderHook, waitFor } from '@testing-library/react';
import { createStore, Provider, type PrimitiveAtom } from 'jotai';
import type { ReactNode } from 'react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import {
  codeFontSizeAtom,
  defaultLanguageAtom,
  lowercaseTagsAtom,
  tagDelimiterAtom,
} from '@/data/atoms';
import { notify } from '@/kit/notify';
import { toast } from '@/kit/useToast';
import { useSettingWriters } from './useSettingWriters';
import { useUserSettings } from './useUserSettings';

vi.mock('@/kit/notify', () => import('@/testSupport/notifyMock'));
vi.mock('@/kit/useToast', () => ({ toast: vi.fn() }));

const backend = vi.hoisted(() => ({
  user: { id: 'user-1' } as { id: string } | null,
  read: { data: null as unknown, error: null as unknown },
  upsertAnswer: { error: null as unknown },
  upserts: [] as { record: Record<string, unknown>; options: unknown }[],
}));

vi.mock('@/store/backendClient', () => ({
  backendClient: {
    auth: { getUser: async () => ({ data: { user: backend.user }, error: null }) },
    from: (table: string) => {
      if (table !== 'user_settings') throw new Error(`unexpected table ${table}`);
      return {
        select: () => ({
          eq: () => ({ maybeSingle: async () => backend.read }),
        }),
        upsert: async (record: Record<string, unknown>, options: unknown) => {
          backend.upserts.push({ record, options });
          return backend.upsertAnswer;
        },
      };
    },
  },
}));

let store: ReturnType<typeof createStore>;
const wrapper = ({ children }: { children: ReactNode }) => (
  <Provider store={store}>{children}</Provider>
);
const preferences = () => [
  store.get(defaultLanguageAtom),
  store.get(lowercaseTagsAtom),
  store.get(tagDelimiterAtom),
  store.get(codeFontSizeAtom),
];

beforeEach(() => {
  vi.clearAllMocks();
  store = createStore();
  backend.user = { id: 'user-1' };
  backend.read = { data: null, error: null };
  backend.upsertAnswer = { error: null };
  backend.upserts = [];
});

async function load() {
  const rendered = renderHook(() => useUserSettings(), { wrapper });
  await waitFor(() => expect(rendered.result.current.userId).toBe(backend.user?.id ?? null));
  // Let the row read settle.
  await act(async () => {
    await new Promise((resolve) => setTimeout(resolve, 0));
  });
  return rendered;
}

describe('useUserSettings', () => {
  it.each([
    [
      'a full row',
      { default_language: 'python', lowercase_tags: false, tag_delimiter: '_', code_font_size: 16 },
      ['python', false, '_', 16],
    ],
    [
      'a row of nulls',
      { default_language: null, lowercase_tags: null, tag_delimiter: null, code_font_size: null },
      ['plaintext', true, '-', 14],
    ],
    [
      'empty texts',
      { default_language: '', lowercase_tags: false, tag_delimiter: '', code_font_size: 12 },
      ['plaintext', false, '-', 12],
    ],
  ])('fills the preferences from %s', async (_case, row, expected) => {
    backend.read = { data: { user_id: 'user-1', ...row }, error: null };
    await load();
    expect(preferences()).toEqual(expected);
  });

  it('keeps the values held when the user has no row, or several (PGRST116)', async () => {
    store.set(codeFontSizeAtom, 18);
    await load();
    backend.read = { data: null, error: { code: 'PGRST116', message: 'several rows' } };
    await load();
    expect(preferences()).toEqual(['plaintext', true, '-', 18]);
    expect(toast).not.toHaveBeenCalled();
  });

  it('tells a failed read and leaves the preferences alone', async () => {
    store.set(tagDelimiterAtom, '+');
    backend.read = { data: { code_font_size: 20 }, error: { code: '42501', message: 'denied' } };
    await load();
    expect(store.get(tagDelimiterAtom)).toBe('+');
    expect(store.get(codeFontSizeAtom)).toBe(14);
    expect(toast).toHaveBeenCalledWith({
      title: 'Error',
      description: 'Failed to load settings',
      variant: 'destructive',
    });
  });
});

describe('setting writers', () => {
  it('sets the atom, then upserts the one column with the time, keyed by user', async () => {
    const { result } = renderHook(() => useSettingWriters('user-1'), { wrapper });
    act(() => result.current.saveCodeFontSize(17));
    expect(store.get(codeFontSizeAtom)).toBe(17);
    await waitFor(() => expect(notify.success).toHaveBeenCalledWith('Font size updated'));
    expect(backend.upserts).toHaveLength(1);
    const [{ record, options }] = backend.upserts as [
      { record: Record<string, unknown>; options: unknown },
    ];
    expect(Object.keys(record)).toEqual(['user_id', 'code_font_size', 'updated_at']);
    expect(record).toMatchObject({ user_id: 'user-1', code_font_size: 17 });
    expect(record.updated_at).toMatch(/^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}Z$/);
    expect(options).toEqual({ onConflict: 'user_id' });
  });

  it.each([
    [
      'saveDefaultLanguage',
      'go',
      defaultLanguageAtom,
      'default_language',
      'Failed to save default language',
    ],
    [
      'saveLowercaseTags',
      false,
      lowercaseTagsAtom,
      'lowercase_tags',
      'Failed to save tag settings',
    ],
    ['saveTagDelimiter', '', tagDelimiterAtom, 'tag_delimiter', 'Failed to save tag delimiter'],
    ['saveCodeFontSize', 20, codeFontSizeAtom, 'code_font_size', 'Failed to save font size'],
  ] as const)(
    '%s keeps the new value when the backend refuses it',
    async (writer, value, atom, column, failure) => {
      backend.upsertAnswer = { error: { message: 'no' } };
      const { result } = renderHook(() => useSettingWriters('user-1'), { wrapper });
      act(() => (result.current[writer] as (next: typeof value) => void)(value));
      await waitFor(() => expect(notify.error).toHaveBeenCalledWith(failure));
      expect(store.get(atom as PrimitiveAtom<unknown>)).toBe(value);
      expect(backend.upserts[0]!.record[column]).toBe(value);
      expect(notify.success).not.toHaveBeenCalled();
    },
  );

  it('without a user changes the page only: no write, no notice', async () => {
    const { result } = renderHook(() => useSettingWriters(null), { wrapper });
    // A save asks the backend at once and tells its notice as soon as the in-memory answer is
    // in: both would be seen once the pending promises have run.
    await act(async () => result.current.saveCodeFontSize(19));
    expect(store.get(codeFontSizeAtom)).toBe(19);
    expect(backend.upserts).toEqual([]);
    expect(notify.success).not.toHaveBeenCalled();
    expect(notify.error).not.toHaveBeenCalled();
  });
});
