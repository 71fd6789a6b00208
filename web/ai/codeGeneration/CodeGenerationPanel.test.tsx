import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { createStore, Provider } from 'jotai';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { multiSelectModeAtom, selectedSnippetIdsAtom } from '@/data/atoms';
import type { Snippet } from '@/data/snippetTypes';
import { notify } from '@/kit/notify';
import { InternetContext } from '@/shell/connectivity/internetContext';
import { CodeGenerationPanel } from './CodeGenerationPanel';
import { buildFragment, buildSnippet } from '@/testSupport/snippetFixtures';

vi.mock('@/kit/notify', () => import('@/testSupport/notifyMock'));

const invoke = vi.fn();
const getUser = vi.fn();
vi.mock('@/store/backendClient', () => ({
  backendClient: {
    auth: { getUser: () => getUser() },
    functions: { invoke: (...args: unknown[]) => invoke(...args) },
  },
}));
vi.mock('../useProviderModels', () => ({
  useProviderModels: () => ({
    models: [],
    isLoading: false,
    error: 'Failed to load provider models',
    defaultCodeModel: undefined,
    defaultMetadataModel: undefined,
    getProviderModels: () => [],
    getDefaultModel: () => undefined,
  }),
}));

function snippet(id: string, title: string, extra: Partial<Snippet> = {}): Snippet {
  return buildSnippet({
    id,
    title,
    description: 'Intro',
    fragments: [
      buildFragment({
        id: `${id}-f`,
        snippetId: id,
        title: 'main.sql',
        content: `-- ${title}`,
        language: 'sql',
      }),
    ],
    ...extra,
  });
}

const target = snippet('s-1', 'New Snippet');
const list = [snippet('s-0', 'Joins'), target, snippet('s-2', 'Views')];
const updateFragment = vi.fn();
const updateSnippet = vi.fn();
vi.mock('@/data/useSnippets', () => ({
  useSnippets: () => ({
    snippets: list,
    getSnippetById: (id: string) => ({
      data: list.find((s) => s.id === id) ?? null,
      isLoading: false,
    }),
    updateFragment: { mutate: updateFragment },
    updateSnippet: { mutate: updateSnippet },
  }),
}));

function renderPanel(snippetId = 's-1', isOnline = true) {
  const store = createStore();
  const onCodeGenerated = vi.fn();
  render(
    <Provider store={store}>
      <InternetContext.Provider value={{ isOnline }}>
        <CodeGenerationPanel
          fragmentId={`${snippetId}-f`}
          snippetId={snippetId}
          language="sql"
          show
          onCodeGenerated={onCodeGenerated}
        />
      </InternetContext.Provider>
    </Provider>,
  );
  return { store, onCodeGenerated };
}

const prompt = () => screen.getByLabelText('Code prompt');
const generate = () => screen.getByRole('button', { name: /Generate/ });

beforeEach(() => {
  vi.clearAllMocks();
  getUser.mockResolvedValue({ data: { user: { id: 'u' } }, error: null });
  vi.spyOn(console, 'log').mockImplementation(() => {});
  vi.spyOn(console, 'error').mockImplementation(() => {});
});

describe('CodeGenerationPanel', () => {
  it('sends the context with the selected snippets and writes the answer', async () => {
    invoke.mockResolvedValue({
      data: { code: 'SELECT 1;', language: 'SQL', snippetTitle: 'One' },
      error: null,
    });
    const { store, onCodeGenerated } = renderPanel();
    act(() => {
      store.set(multiSelectModeAtom, true);
      store.set(selectedSnippetIdsAtom, new Set(['s-2', 's-1']));
    });
    expect(screen.getByText('Using 2 additional snippets for context')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: /2 Selected/ })).toBeInTheDocument();
    fireEvent.change(prompt(), { target: { value: ' one row ' } });
    await act(async () => fireEvent.click(generate()));

    const body = invoke.mock.calls[0]![1].body;
    expect(invoke.mock.calls[0]![0]).toBe('generate-code');
    expect(body).toMatchObject({
      prompt: ' one row ',
      language: 'sql',
      fragmentTitle: 'main.sql',
      snippetTitle: 'New Snippet',
      snippetDescription: 'Intro',
      // A failed catalogue leaves the panel's own provider and no model.
      provider: 'fireworks',
      model: '',
    });
    // The target first, then the selected ones in list order: the target a second time.
    expect(body.fragments.map((s: { title: string }) => s.title)).toEqual([
      'New Snippet',
      'New Snippet',
      'Views',
    ]);
    expect(body.fragments[0].fragments).toEqual([
      { title: 'main.sql', content: '-- New Snippet', language: 'sql' },
    ]);
    expect(body.languageOptions).toContain('sql');

    expect(updateFragment).toHaveBeenCalledWith({
      id: 's-1-f',
      snippetId: 's-1',
      title: null,
      content: 'SELECT 1;',
      language: 'sql',
    });
    expect(onCodeGenerated).toHaveBeenCalledWith('SELECT 1;');
    expect(updateSnippet).toHaveBeenCalledWith({ id: 's-1', title: 'One' });
    expect(notify.success).toHaveBeenCalledWith('Code generated successfully!');
    expect(prompt()).toHaveValue('');
    // Selection mode ends with the run; the ticked snippets stay ticked.
    expect(store.get(multiSelectModeAtom)).toBe(false);
    expect([...store.get(selectedSnippetIdsAtom)]).toEqual(['s-2', 's-1']);
  });

  it('keeps a real title and merges the description run after run', async () => {
    const { store } = renderPanel('s-2');
    for (const description of ['A', 'B']) {
      invoke.mockResolvedValue({
        data: { code: 'x', snippetTitle: 'Other', description },
        error: null,
      });
      fireEvent.change(prompt(), { target: { value: 'more' } });
      await act(async () => fireEvent.click(generate()));
    }
    expect(updateSnippet.mock.calls.map((call) => call[0])).toEqual([
      { id: 's-2', description: 'Intro\n\nA' },
      // The record is not re-read here, so the stored description is still "Intro".
      { id: 's-2', description: 'Intro\n\nB' },
    ]);
    expect(store.get(multiSelectModeAtom)).toBe(false);
  });

  it('shows the progress climbing and a failure notice, and keeps the prompt', async () => {
    vi.useFakeTimers();
    try {
      let answer!: (value: unknown) => void;
      invoke.mockReturnValue(new Promise((resolve) => (answer = resolve)));
      renderPanel();
      fireEvent.change(prompt(), { target: { value: 'a query' } });
      await act(async () => fireEvent.click(generate()));
      expect(screen.getByText('10%')).toBeInTheDocument();
      await act(async () => vi.advanceTimersByTime(800));
      expect(screen.getByText('19%')).toBeInTheDocument();
      await act(async () => vi.advanceTimersByTime(800 * 40));
      expect(screen.getByText('90%')).toBeInTheDocument();
      await act(async () => answer({ data: { code: '' }, error: null }));
      expect(notify.error).toHaveBeenCalledWith('Failed to generate code: No code was generated');
      expect(updateFragment).not.toHaveBeenCalled();
      expect(prompt()).toHaveValue('a query');
      expect(screen.queryByText(/%$/)).not.toBeInTheDocument();
    } finally {
      vi.useRealTimers();
    }
  });

  it('sends nothing offline or without a signed-in user', async () => {
    renderPanel('s-1', false);
    expect(generate()).toBeDisabled();
    fireEvent.change(prompt(), { target: { value: 'x' } });
    await act(async () => fireEvent.click(generate()));
    expect(notify.error).toHaveBeenLastCalledWith('Internet Required');

    getUser.mockResolvedValue({ data: { user: null }, error: null });
    cleanup();
    renderPanel();
    fireEvent.change(prompt(), { target: { value: 'x' } });
    await act(async () => fireEvent.click(generate()));
    expect(notify.error).toHaveBeenLastCalledWith('You must be logged in to generate code');
    expect(invoke).not.toHaveBeenCalled();
  });

  it('cancels at once and drops the late answer', async () => {
    let answer!: (value: unknown) => void;
    invoke.mockReturnValue(new Promise((resolve) => (answer = resolve)));
    const { onCodeGenerated } = renderPanel();
    fireEvent.change(prompt(), { target: { value: 'slow' } });
    await act(async () => fireEvent.click(generate()));
    fireEvent.click(screen.getByRole('button', { name: /Cancel/ }));
    expect(notify.info).toHaveBeenCalledWith('Code generation cancelled');
    expect(generate()).toBeEnabled();
    await act(async () => answer({ data: { code: 'late' }, error: null }));
    expect(updateFragment).not.toHaveBeenCalled();
    expect(onCodeGenerated).not.toHaveBeenCalled();
    expect(notify.success).not.toHaveBeenCalled();
    expect(prompt()).toHaveValue('slow');
  });
});
