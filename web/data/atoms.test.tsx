import { act, renderHook } from '@testing-library/react';
import { createStore, Provider, useAtom, useAtomValue, useSetAtom } from 'jotai';
import type { ReactNode } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  clearSnippetSelectionAtom,
  codeFontSizeAtom,
  defaultLanguageAtom,
  lowercaseTagsAtom,
  multiSelectModeAtom,
  selectedFragmentIdAtom,
  selectedSnippetIdAtom,
  selectedSnippetIdListAtom,
  selectedSnippetIdsAtom,
  settingsOpenAtom,
  settingsTabAtom,
  snippetListVisibleAtom,
  tagDelimiterAtom,
  takeSnippetSelectionAtom,
  toggleSnippetSelectionAtom,
} from './atoms';
import { useSettingsDialog } from './useSettingsDialog';

let store: ReturnType<typeof createStore>;
const wrapper = ({ children }: { children: ReactNode }) => (
  <Provider store={store}>{children}</Provider>
);

beforeEach(() => {
  store = createStore();
  localStorage.clear();
});
afterEach(() => {
  vi.restoreAllMocks();
});

describe('in-memory atoms', () => {
  it('start from their defaults', () => {
    expect([
      store.get(multiSelectModeAtom),
      [...store.get(selectedSnippetIdsAtom)],
      store.get(settingsOpenAtom),
      store.get(settingsTabAtom),
      store.get(defaultLanguageAtom),
      store.get(lowercaseTagsAtom),
      store.get(tagDelimiterAtom),
      store.get(codeFontSizeAtom),
      store.get(snippetListVisibleAtom),
    ]).toEqual([false, [], false, 'account', 'plaintext', true, '-', 14, true]);
  });

  it('toggles ids into a fresh set each time, keeping insertion order', () => {
    const start = store.get(selectedSnippetIdsAtom);
    for (const id of ['b', 'a', 'c']) store.set(toggleSnippetSelectionAtom, id);
    expect(store.get(selectedSnippetIdListAtom)).toEqual(['b', 'a', 'c']);
    const before = store.get(selectedSnippetIdsAtom);
    store.set(toggleSnippetSelectionAtom, 'x');
    store.set(toggleSnippetSelectionAtom, 'x');
    const after = store.get(selectedSnippetIdsAtom);
    expect([...after]).toEqual([...before]);
    expect(after).not.toBe(before);
    expect(before).not.toBe(start);
    store.set(toggleSnippetSelectionAtom, 'a');
    expect(store.get(selectedSnippetIdListAtom)).toEqual(['b', 'c']);
  });

  it('clears the selection without leaving selection mode', () => {
    store.set(multiSelectModeAtom, true);
    store.set(toggleSnippetSelectionAtom, 'a');
    store.set(clearSnippetSelectionAtom);
    expect(store.get(selectedSnippetIdListAtom)).toEqual([]);
    expect(store.get(multiSelectModeAtom)).toBe(true);
  });

  it('hands out the selection once, then empties it and leaves selection mode', () => {
    const { result } = renderHook(
      () => ({
        take: useSetAtom(takeSnippetSelectionAtom),
        toggle: useSetAtom(toggleSnippetSelectionAtom),
        ids: useAtomValue(selectedSnippetIdListAtom),
      }),
      { wrapper },
    );
    store.set(multiSelectModeAtom, true);
    act(() => ['a', 'b', 'c'].forEach((id) => result.current.toggle(id)));
    let taken: string[] = [];
    act(() => {
      taken = result.current.take();
    });
    expect(taken).toEqual(['a', 'b', 'c']);
    expect(result.current.ids).toEqual([]);
    expect(store.get(multiSelectModeAtom)).toBe(false);
  });

  it('opens the settings dialog on the given tab, or the one last shown', () => {
    const { result } = renderHook(() => useSettingsDialog(), { wrapper });
    expect(result.current).toMatchObject({ isOpen: false, activeTab: 'account' });
    act(() => result.current.openSettings('data'));
    expect(result.current).toMatchObject({ isOpen: true, activeTab: 'data' });
    act(() => result.current.setActiveTab('editor'));
    act(() => result.current.closeSettings());
    expect(result.current).toMatchObject({ isOpen: false, activeTab: 'editor' });
    act(() => result.current.openSettings());
    expect(result.current).toMatchObject({ isOpen: true, activeTab: 'editor' });
  });
});

describe('stored selection atoms', () => {
  const mount = (atom: typeof selectedSnippetIdAtom) =>
    renderHook(() => useAtom(atom), { wrapper });

  it.each([
    ['an id', '"s-1"', 's-1'],
    ['no selection', 'null', null],
    ['text that does not parse', '{corrupt', null],
    ['JSON that is not an id', '{"id":"s-1"}', null],
    ['a number', '42', null],
    ['nothing stored', undefined, null],
  ])('read %s when first mounted', (_case, stored, expected) => {
    if (stored !== undefined) localStorage.setItem('selectedSnippetId', stored);
    // Until a component mounts it, the atom holds its default.
    expect(store.get(selectedSnippetIdAtom)).toBeNull();
    const { result } = mount(selectedSnippetIdAtom);
    expect(result.current[0]).toBe(expected);
  });

  it('stores every write at once and replaces corrupt text at the next selection', () => {
    localStorage.setItem('selectedFragmentId', 'not json');
    const { result } = mount(selectedFragmentIdAtom);
    expect(result.current[0]).toBeNull();
    act(() => result.current[1]('frag-1'));
    expect(localStorage.getItem('selectedFragmentId')).toBe('"frag-1"');
    act(() => result.current[1](null));
    expect(localStorage.getItem('selectedFragmentId')).toBe('null');
    expect(localStorage.getItem('selectedSnippetId')).toBeNull();
  });

  it('follows what another page writes under its own key', () => {
    const { result } = mount(selectedSnippetIdAtom);
    const fromOtherPage = (key: string | null, newValue: string | null) =>
      act(() => {
        window.dispatchEvent(
          new StorageEvent('storage', { key, newValue, storageArea: localStorage }),
        );
      });
    fromOtherPage('selectedSnippetId', '"other"');
    expect(result.current[0]).toBe('other');
    fromOtherPage('selectedFragmentId', '"unrelated"');
    expect(result.current[0]).toBe('other');
    fromOtherPage('selectedSnippetId', 'garbage');
    expect(result.current[0]).toBeNull();
    fromOtherPage('selectedSnippetId', '"again"');
    fromOtherPage(null, null);
    expect(result.current[0]).toBeNull();
  });

  it.each([
    [
      'storage refuses reads and writes',
      () => {
        vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => {
          throw new DOMException('denied', 'SecurityError');
        });
        vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
          throw new DOMException('full', 'QuotaExceededError');
        });
      },
    ],
    [
      'storage cannot be reached at all',
      () => {
        vi.spyOn(window, 'localStorage', 'get').mockImplementation(() => {
          throw new DOMException('denied', 'SecurityError');
        });
      },
    ],
  ])('works in memory when %s', (_case, breakStorage) => {
    breakStorage();
    const { result } = mount(selectedSnippetIdAtom);
    expect(result.current[0]).toBeNull();
    act(() => result.current[1]('kept'));
    expect(result.current[0]).toBe('kept');
  });
});
