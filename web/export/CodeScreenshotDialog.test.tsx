import '@/kit/testSupport/jsdomShims';
import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { createStore, Provider } from 'jotai';
import { describe, expect, it, vi } from 'vitest';
import type { Fragment } from '@/data/snippetTypes';
import { themeAtom, type Theme } from '@/shell/theme/themeAtom';
import { CodeScreenshotDialog } from './CodeScreenshotDialog';
import { saveScreenshot } from './screenshot/saveScreenshot';

vi.mock('./screenshot/saveScreenshot', () => ({ saveScreenshot: vi.fn() }));
vi.mock('@/editor/CodeEditor', () => ({
  CodeEditor: (props: {
    value: string;
    language: string;
    themeOverride: string;
    hideLineNumbers: boolean;
  }) => (
    <pre
      data-testid="code"
      data-language={props.language}
      data-theme={props.themeOverride}
      data-line-numbers={!props.hideLineNumbers}
    >
      {props.value}
    </pre>
  ),
}));

function fragment(
  id: string,
  orderIndex: number,
  title: string | null,
  language: string,
): Fragment {
  return {
    id,
    snippetId: 's1',
    title,
    content: `code of ${id}`,
    language,
    orderIndex,
    createdAt: null,
    updatedAt: null,
  };
}

const first = fragment('f1', 0, null, 'python');
const second = fragment('f2', 1, 'Second part', 'rust');

function renderDialog(props: { fragment?: Fragment | null; fragments: Fragment[]; theme?: Theme }) {
  const store = createStore();
  store.set(themeAtom, props.theme ?? 'light');
  return render(
    <Provider store={store}>
      <CodeScreenshotDialog
        open
        onOpenChange={() => {}}
        fragment={props.fragment}
        snippet={{ fragments: props.fragments }}
      />
    </Provider>,
  );
}

describe('CodeScreenshotDialog', () => {
  it('shows nothing without a fragment to picture', () => {
    const { container } = renderDialog({ fragment: null, fragments: [] });
    expect(container).toBeEmptyDOMElement();
  });

  it('starts an untitled fragment as "Untitled", light, with line numbers and no fragment select', () => {
    renderDialog({ fragment: first, fragments: [first] });
    expect(screen.getByRole('dialog', { name: 'Create Code Screenshot' })).toBeInTheDocument();
    expect(screen.getByLabelText('Title')).toHaveValue('Untitled');
    expect(screen.getByTestId('screenshot-title')).toHaveTextContent('Untitled');
    expect(screen.queryByRole('combobox', { name: 'Fragment' })).not.toBeInTheDocument();
    expect(screen.getByTestId('code')).toHaveAttribute('data-theme', 'light');
    expect(screen.getByRole('switch', { name: 'Dark Mode' })).not.toBeChecked();
    expect(screen.getByRole('switch', { name: 'Window Controls' })).toBeChecked();
    expect(screen.getByText('64px')).toBeInTheDocument();
    expect(screen.getByRole('img', { name: 'Tavrin AI' })).toHaveAttribute(
      'src',
      '/tavrin-ai-box.png',
    );
  });

  it.each([
    ['dark', true],
    ['system', false],
    ['light', false],
  ] as const)('with the theme %s dark mode starts %s', (theme, dark) => {
    renderDialog({ fragment: first, fragments: [first], theme });
    expect(screen.getByRole('switch', { name: 'Dark Mode' })).toHaveAttribute(
      'aria-checked',
      String(dark),
    );
  });

  it('choosing another fragment brings its code, title and language and keeps the rest', async () => {
    const user = userEvent.setup();
    renderDialog({ fragment: first, fragments: [second, first] });
    await user.click(screen.getByRole('switch', { name: 'Hide Line Numbers' }));
    await user.click(screen.getByRole('switch', { name: 'Hide Watermark' }));
    expect(screen.queryByRole('img')).not.toBeInTheDocument();
    await user.click(screen.getByRole('combobox', { name: 'Fragment' }));
    const options = screen.getAllByRole('option').map((option) => option.textContent);
    expect(options).toEqual(['Fragment 1', 'Second part']);
    await user.click(screen.getByRole('option', { name: 'Second part' }));
    expect(screen.getByTestId('code')).toHaveTextContent('code of f2');
    expect(screen.getByTestId('code')).toHaveAttribute('data-language', 'rust');
    expect(screen.getByTestId('code')).toHaveAttribute('data-line-numbers', 'false');
    expect(screen.getByTestId('screenshot-title')).toHaveTextContent('Second part');
    expect(screen.queryByRole('img')).not.toBeInTheDocument();
  });

  it('starts from the first fragment without a picture fragment, and saves under the typed title', async () => {
    const user = userEvent.setup();
    renderDialog({ fragment: undefined, fragments: [first, second] });
    expect(screen.getByTestId('code')).toHaveTextContent('code of f1');
    const title = screen.getByLabelText('Title');
    await user.clear(title);
    await user.type(title, 'My  Sort Routine');
    await user.click(screen.getByRole('button', { name: 'Download Screenshot' }));
    expect(saveScreenshot).toHaveBeenCalledWith(
      screen.getByTestId('screenshot-preview'),
      'My  Sort Routine',
    );
  });

  it('sets the padding around the card', async () => {
    const user = userEvent.setup();
    renderDialog({ fragment: first, fragments: [first] });
    screen.getByRole('slider').focus();
    await user.keyboard('{Home}');
    expect(screen.getByText('16px')).toBeInTheDocument();
    expect(screen.getByTestId('screenshot-preview')).toHaveStyle({ padding: '16px' });
  });
});
