import { setPrefersDark } from '@/kit/testSupport/jsdomShims';
import { act, render } from '@testing-library/react';
import { createStore, Provider } from 'jotai';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { accentColorAtom } from './accentColors';
import { ThemeRoot } from './ThemeRoot';
import { themeAtom } from './themeAtom';

let store: ReturnType<typeof createStore>;
const rootClasses = () => [...document.documentElement.classList].sort();

function mount() {
  return render(
    <Provider store={store}>
      <ThemeRoot>
        <p>content</p>
      </ThemeRoot>
    </Provider>,
  );
}

beforeEach(() => {
  store = createStore();
  localStorage.clear();
  document.documentElement.className = '';
  setPrefersDark(false);
});
afterEach(() => {
  document.documentElement.className = '';
});

describe('ThemeRoot', () => {
  it('renders its children and gives a fresh profile "accent-grey" and the system scheme', () => {
    const view = mount();
    expect(view.getByText('content')).toBeInTheDocument();
    expect(rootClasses()).toEqual(['accent-grey', 'light']);
  });

  it.each([
    ['"dark"', '"blue"', false, ['accent-blue', 'dark']],
    ['"light"', '"teal"', true, ['accent-teal', 'light']],
    ['"system"', '"purple"', true, ['accent-purple', 'dark']],
    ['"system"', '"orange"', false, ['accent-orange', 'light']],
    ['not json', '"pink"', true, ['accent-pink', 'dark']],
    ['"sepia"', '"magenta"', false, ['accent-grey', 'light']],
    ['null', '42', false, ['accent-grey', 'light']],
  ])(
    'stored theme %s and accent %s (OS dark: %s) give %j',
    (theme, accent, prefersDark, expected) => {
      localStorage.setItem('theme', theme);
      localStorage.setItem('accentColor', accent);
      setPrefersDark(prefersDark);
      mount();
      expect(rootClasses()).toEqual(expected);
    },
  );

  it('keeps exactly one theme class and one accent class, leaving other root classes alone', () => {
    document.documentElement.classList.add(
      'keep-me',
      'light',
      'dark',
      'accent-blue',
      'accent-green',
    );
    localStorage.setItem('accentColor', '"green"');
    mount();
    expect(rootClasses()).toEqual(['accent-green', 'keep-me', 'light']);
    act(() => store.set(accentColorAtom, 'teal'));
    expect(rootClasses()).toEqual(['accent-teal', 'keep-me', 'light']);
  });

  it('resolves "system" once per change of either preference, not when the OS switches', () => {
    mount();
    expect(rootClasses()).toEqual(['accent-grey', 'light']);

    setPrefersDark(true);
    expect(rootClasses()).toEqual(['accent-grey', 'light']);

    act(() => store.set(accentColorAtom, 'blue'));
    expect(rootClasses()).toEqual(['accent-blue', 'dark']);

    setPrefersDark(false);
    act(() => store.set(themeAtom, 'dark'));
    expect(rootClasses()).toEqual(['accent-blue', 'dark']);
    act(() => store.set(themeAtom, 'system'));
    expect(rootClasses()).toEqual(['accent-blue', 'light']);
  });

  it('stores each choice as JSON text under its key', () => {
    mount();
    act(() => {
      store.set(themeAtom, 'dark');
      store.set(accentColorAtom, 'pink');
    });
    expect(localStorage.getItem('theme')).toBe('"dark"');
    expect(localStorage.getItem('accentColor')).toBe('"pink"');
  });

  it('follows another page of the same storage', () => {
    mount();
    act(() => {
      localStorage.setItem('theme', '"dark"');
      window.dispatchEvent(
        new StorageEvent('storage', {
          key: 'theme',
          newValue: '"dark"',
          storageArea: localStorage,
        }),
      );
    });
    expect(rootClasses()).toEqual(['accent-grey', 'dark']);

    act(() => {
      window.dispatchEvent(
        new StorageEvent('storage', {
          key: 'accentColor',
          newValue: 'garbage',
          storageArea: localStorage,
        }),
      );
    });
    expect(rootClasses()).toEqual(['accent-grey', 'dark']);

    act(() => {
      window.dispatchEvent(
        new StorageEvent('storage', {
          key: 'accentColor',
          newValue: '"green"',
          storageArea: localStorage,
        }),
      );
    });
    expect(rootClasses()).toEqual(['accent-green', 'dark']);
  });

  it('keeps working in memory when storage refuses writes', () => {
    const original = Storage.prototype.setItem;
    Storage.prototype.setItem = () => {
      throw new DOMException('quota', 'QuotaExceededError');
    };
    try {
      mount();
      act(() => store.set(accentColorAtom, 'orange'));
      expect(rootClasses()).toEqual(['accent-orange', 'light']);
    } finally {
      Storage.prototype.setItem = original;
    }
  });
});
