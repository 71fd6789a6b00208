import { render, screen } from '@testing-library/react';
import { MemoryRouter } from 'react-router';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { AuthContext } from '@/accounts/authContext';
import { fakeAuthValue } from '@/accounts/testSupport/fakeAuthValue';
import { AppRoutes } from './AppRoutes';

// Whether the first screen is marked painted, and what was on screen then.
const marked = vi.fn();
vi.mock('@/app/firstScreenPainted', () => ({
  markFirstScreenPainted: () => marked(document.querySelector('[data-screen]')?.textContent),
}));
vi.mock('@/app/layout/AppLayout', () => ({ AppLayout: () => <main data-screen>workspace</main> }));
// The index's redirect held back, as when its navigation has not been rendered yet.
vi.mock('./IndexRedirect', () => ({ IndexRedirect: () => <p data-screen>redirecting</p> }));
vi.mock('@/accounts/AuthPage', () => ({ AuthPage: () => <main data-screen>sign-in</main> }));

const frames = (count: number) =>
  new Promise<void>((resolve) => {
    const next = (left: number) =>
      left === 0 ? resolve() : requestAnimationFrame(() => next(left - 1));
    next(count);
  });

function renderAt(path: string, isLoading = false) {
  return render(
    <AuthContext.Provider value={fakeAuthValue({ isLoading })}>
      <MemoryRouter initialEntries={[path]}>
        <AppRoutes />
      </MemoryRouter>
    </AuthContext.Provider>,
  );
}

beforeEach(() => marked.mockClear());

describe('the first screen painted mark', () => {
  it('is set two frames after the page shown once the session is known', async () => {
    renderAt('/auth');
    expect(screen.getByText('sign-in')).toBeInTheDocument();
    await vi.waitFor(() => expect(marked).toHaveBeenCalledWith('sign-in'));
  });

  it.each([
    { what: 'while the session loads', path: '/auth', isLoading: true },
    { what: 'on the index, which only sends the visitor on', path: '/', isLoading: false },
  ])('is not set $what', async ({ path, isLoading }) => {
    renderAt(path, isLoading);
    // Three frames: one more than the mark waits for.
    await frames(3);
    expect(marked).not.toHaveBeenCalled();
  });
});
