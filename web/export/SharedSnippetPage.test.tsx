import '@/kit/testSupport/jsdomShims';
import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { MemoryRouter, Route, Routes, useNavigate } from 'react-router';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { fetchRemoteSnippet, type RemoteSnippet } from '@/data/remoteSnippets';
import type { Fragment } from '@/data/snippetTypes';
import { notify } from '@/kit/notify';
import { SharedSnippetPage } from './SharedSnippetPage';

vi.mock('@/kit/notify', () => import('@/test/notifyMock'));
vi.mock('@/data/remoteSnippets', () => ({ fetchRemoteSnippet: vi.fn() }));
vi.mock('@/editor/CodeEditor', () => ({
  CodeEditor: (props: {
    value: string;
    language: string;
    readOnly: boolean;
    hideExpand: boolean;
  }) => (
    <pre
      data-testid="code"
      data-language={props.language}
      data-read-only={props.readOnly}
      data-hide-expand={props.hideExpand}
    >
      {props.value}
    </pre>
  ),
}));

function fragment(id: string, title: string | null, content: string): Fragment {
  return {
    id,
    snippetId: 's1',
    title,
    content,
    language: 'python',
    orderIndex: 0,
    createdAt: null,
    updatedAt: null,
  };
}

function remote(changes: Partial<RemoteSnippet> = {}): RemoteSnippet {
  return {
    id: 's1',
    title: 'Shared helpers',
    description: 'Some **bold** words',
    folderId: '',
    tags: [],
    fragments: [
      fragment('f1', 'One', 'print(1)'),
      fragment('f2', 'Two', 'print(2)'),
      fragment('f3', null, 'print(3)'),
    ],
    isFavorite: false,
    isShared: true,
    status: 'active',
    createdAt: null,
    updatedAt: null,
    ...changes,
  };
}

function AuthProbe() {
  return <p data-testid="auth-page">{window.location.pathname}</p>;
}

function GoTo({ to }: { to: string }) {
  const navigate = useNavigate();
  return <button onClick={() => navigate(to)}>go</button>;
}

function renderAt(path: string) {
  return render(
    <MemoryRouter initialEntries={[path]}>
      <Routes>
        <Route
          path="/snip/:snippetId"
          element={
            <>
              <SharedSnippetPage />
              <GoTo to="/snip/s2" />
            </>
          }
        />
        <Route path="/snip" element={<SharedSnippetPage />} />
        <Route path="/auth" element={<AuthProbe />} />
      </Routes>
    </MemoryRouter>,
  );
}

beforeEach(() => vi.clearAllMocks());

describe('SharedSnippetPage', () => {
  it('shows a shared snippet with one tab per fragment, the first selected', async () => {
    vi.mocked(fetchRemoteSnippet).mockResolvedValue(remote());
    renderAt('/snip/s1');
    expect(screen.getByText('Loading snippet...')).toBeInTheDocument();
    expect(await screen.findByRole('heading', { name: 'Shared helpers' })).toBeInTheDocument();
    expect(fetchRemoteSnippet).toHaveBeenCalledWith('s1');
    expect(screen.getByText('bold').tagName).toBe('STRONG');
    const tabs = screen.getAllByRole('tab');
    expect(tabs.map((tab) => tab.textContent)).toEqual(['One', 'Two', '']);
    expect(tabs[0]).toHaveAttribute('aria-selected', 'true');
    const code = screen.getByTestId('code');
    expect(code).toHaveTextContent('print(1)');
    expect(code).toHaveAttribute('data-read-only', 'true');
    expect(code).toHaveAttribute('data-hide-expand', 'true');
    expect(screen.getByRole('link', { name: 'Join for free' })).toHaveAttribute(
      'href',
      '/auth?mode=register',
    );
  });

  it('switches tabs and copies the fragment on show', async () => {
    const user = userEvent.setup();
    vi.mocked(fetchRemoteSnippet).mockResolvedValue(remote());
    renderAt('/snip/s1');
    await user.click(await screen.findByRole('tab', { name: 'Two' }));
    expect(screen.getByTestId('code')).toHaveTextContent('print(2)');
    const writeText = vi.spyOn(navigator.clipboard, 'writeText').mockResolvedValue();
    await user.click(screen.getByRole('button', { name: 'Copy code' }));
    expect(writeText).toHaveBeenCalledWith('print(2)');
    expect(notify.success).toHaveBeenCalledWith('Fragment code copied to clipboard');
  });

  it.each([
    ['no record', () => vi.mocked(fetchRemoteSnippet).mockResolvedValue(null), 'Snippet not found'],
    [
      'an unshared record',
      () => vi.mocked(fetchRemoteSnippet).mockResolvedValue(remote({ isShared: false })),
      'This snippet is not shared',
    ],
    [
      'a failed read',
      () => vi.mocked(fetchRemoteSnippet).mockRejectedValue(new Error('offline')),
      'Error loading snippet',
    ],
  ])('shows %s as a failure with the way home', async (_, arrange, message) => {
    const user = userEvent.setup();
    const logged = vi.spyOn(console, 'error').mockImplementation(() => {});
    arrange();
    renderAt('/snip/s1');
    const text = await screen.findByText(message);
    expect(text).toHaveClass('text-destructive');
    expect(screen.queryByRole('heading')).not.toBeInTheDocument();
    await user.click(screen.getByRole('link', { name: 'Return to home' }));
    expect(screen.getByTestId('auth-page')).toBeInTheDocument();
    logged.mockRestore();
  });

  it('without an id reads nothing', () => {
    renderAt('/snip');
    expect(screen.getByText('No snippet ID provided')).toBeInTheDocument();
    expect(fetchRemoteSnippet).not.toHaveBeenCalled();
  });

  it('forgets the earlier snippet when the id changes', async () => {
    const user = userEvent.setup();
    vi.mocked(fetchRemoteSnippet).mockResolvedValueOnce(remote());
    let answer: (value: RemoteSnippet | null) => void = () => {};
    vi.mocked(fetchRemoteSnippet).mockReturnValueOnce(new Promise((resolve) => (answer = resolve)));
    renderAt('/snip/s1');
    await screen.findByRole('heading', { name: 'Shared helpers' });
    await user.click(screen.getByRole('button', { name: 'go' }));
    expect(screen.getByText('Loading snippet...')).toBeInTheDocument();
    answer(remote({ id: 's2', title: 'Second one' }));
    expect(await screen.findByRole('heading', { name: 'Second one' })).toBeInTheDocument();
    expect(fetchRemoteSnippet).toHaveBeenLastCalledWith('s2');
  });
});
