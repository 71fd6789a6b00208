import '@/kit/testSupport/jsdomShims';
import { act, render, renderHook, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { createStore, Provider } from 'jotai';
import type { ReactNode } from 'react';
import { MemoryRouter, Route, Routes } from 'react-router';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { AuthContext, type AuthContextValue } from '@/accounts/authContext';
import { fakeAuthValue } from '@/accounts/testSupport/fakeAuthValue';
import { installFakeHostBridge, removeHostBridge } from '@/accounts/testSupport/fakeHostBridge';
import { settingsOpenAtom } from '@/data/atoms';
import { notify } from '@/kit/notify';
import { TooltipProvider } from '@/kit/Tooltip';
import { toast } from '@/kit/useToast';
import { accentColorAtom } from '@/shell/theme/accentColors';
import { AccentColorPicker } from './AccentColorPicker';
import { ProfileForm } from './ProfileForm';
import { SignOutButton } from './SignOutButton';
import { useStartAtLogin } from './useStartAtLogin';

vi.mock('@/kit/notify', () => import('@/test/notifyMock'));
vi.mock('@/kit/useToast', () => ({ toast: vi.fn() }));

let store: ReturnType<typeof createStore>;

function renderWith(ui: ReactNode, auth: AuthContextValue) {
  return render(
    <Provider store={store}>
      <AuthContext.Provider value={auth}>
        <TooltipProvider>
          <MemoryRouter initialEntries={['/app']}>
            <Routes>
              <Route path="/app" element={ui} />
              <Route path="/auth" element={<p>Auth page</p>} />
            </Routes>
          </MemoryRouter>
        </TooltipProvider>
      </AuthContext.Provider>
    </Provider>,
  );
}

const USER = { id: 'user-1', email: 'ada@example.com' } as AuthContextValue['user'];
const PROFILE = { first_name: 'Ada', last_name: 'Lovelace', email: 'ada@example.com' };

beforeEach(() => {
  vi.clearAllMocks();
  vi.spyOn(console, 'error').mockImplementation(() => {});
  store = createStore();
});

afterEach(() => {
  removeHostBridge();
  vi.restoreAllMocks();
});

describe('ProfileForm', () => {
  it('sends the names, a single blank passing the check', async () => {
    const user = userEvent.setup();
    const updateProfile = vi.fn(async () => ({ error: null }));
    renderWith(
      <ProfileForm defaultValues={PROFILE} />,
      fakeAuthValue({ user: USER, profile: PROFILE, updateProfile }),
    );
    await user.clear(screen.getByLabelText('Last Name'));
    await user.type(screen.getByLabelText('Last Name'), ' ');
    await user.click(screen.getByRole('button', { name: 'Save Changes' }));
    await waitFor(() => expect(updateProfile).toHaveBeenCalledWith('Ada', ' '));
    expect(toast).toHaveBeenCalledWith({ title: 'Success', description: 'Account settings saved' });
    expect(screen.getByLabelText('Email')).toBeDisabled();
  });

  it('refuses empty names with the field messages and sends nothing; re-checks on change', async () => {
    const user = userEvent.setup();
    const updateProfile = vi.fn(async () => ({ error: null }));
    renderWith(
      <ProfileForm defaultValues={PROFILE} />,
      fakeAuthValue({ user: USER, profile: PROFILE, updateProfile }),
    );
    await user.clear(screen.getByLabelText('First Name'));
    await user.clear(screen.getByLabelText('Last Name'));
    await user.click(screen.getByRole('button', { name: 'Save Changes' }));
    expect(await screen.findByText('First name is required')).toBeInTheDocument();
    expect(screen.getByText('Last name is required')).toBeInTheDocument();
    await user.type(screen.getByLabelText('First Name'), 'A');
    await waitFor(() =>
      expect(screen.queryByText('First name is required')).not.toBeInTheDocument(),
    );
    expect(updateProfile).not.toHaveBeenCalled();
  });

  it('cannot save a profile without an e-mail address', async () => {
    const user = userEvent.setup();
    const updateProfile = vi.fn(async () => ({ error: null }));
    const profile = { ...PROFILE, email: '' };
    renderWith(
      <ProfileForm defaultValues={profile} />,
      fakeAuthValue({ user: { id: 'u' } as AuthContextValue['user'], profile, updateProfile }),
    );
    await user.click(screen.getByRole('button', { name: 'Save Changes' }));
    expect(await screen.findByText('Please enter a valid email')).toBeInTheDocument();
    expect(updateProfile).not.toHaveBeenCalled();
  });

  it.each([
    ['an error result', async () => ({ error: new Error('Names are locked') }), 'Names are locked'],
    ['a failure without a message', async () => Promise.reject({}), 'Failed to update profile'],
  ])('tells %s with the destructive toast', async (_case, updateProfile, description) => {
    const user = userEvent.setup();
    renderWith(
      <ProfileForm defaultValues={PROFILE} />,
      fakeAuthValue({ user: USER, profile: PROFILE, updateProfile }),
    );
    await user.click(screen.getByRole('button', { name: 'Save Changes' }));
    await waitFor(() =>
      expect(toast).toHaveBeenCalledWith({ title: 'Error', description, variant: 'destructive' }),
    );
  });

  it('without a signed-in user says so', async () => {
    const user = userEvent.setup();
    const updateProfile = vi.fn(async () => ({ error: null }));
    renderWith(<ProfileForm defaultValues={PROFILE} />, fakeAuthValue({ updateProfile }));
    await user.click(screen.getByRole('button', { name: 'Save Changes' }));
    await waitFor(() =>
      expect(toast).toHaveBeenCalledWith({
        title: 'Error',
        description: 'You must be logged in to update your profile',
        variant: 'destructive',
      }),
    );
    expect(updateProfile).not.toHaveBeenCalled();
  });
});

describe('SignOutButton', () => {
  it('ends on /auth with the accent back to grey and the dialog closed, even when sign-out failed', async () => {
    const user = userEvent.setup();
    store.set(accentColorAtom, 'teal');
    store.set(settingsOpenAtom, true);
    // signOut reports its own failure and returns.
    const signOut = vi.fn(async () => {});
    renderWith(<SignOutButton />, fakeAuthValue({ user: USER, signOut }));
    await user.click(screen.getByRole('button', { name: 'Sign Out' }));
    expect(await screen.findByText('Auth page')).toBeInTheDocument();
    expect(store.get(accentColorAtom)).toBe('grey');
    expect(store.get(settingsOpenAtom)).toBe(false);
  });
});

describe('AccentColorPicker', () => {
  it('offers the seven colours by name and marks the chosen one', async () => {
    const user = userEvent.setup();
    renderWith(<AccentColorPicker />, fakeAuthValue());
    const swatches = screen.getAllByRole('button');
    expect(swatches.map((swatch) => swatch.getAttribute('aria-label'))).toEqual([
      'Grey',
      'Blue',
      'Green',
      'Purple',
      'Orange',
      'Pink',
      'Teal',
    ]);
    await user.click(screen.getByRole('button', { name: 'Pink' }));
    expect(store.get(accentColorAtom)).toBe('pink');
    expect(screen.getByRole('button', { name: 'Pink' })).toHaveAttribute('aria-pressed', 'true');
  });
});

describe('useStartAtLogin', () => {
  it('stays hidden in a browser', async () => {
    const { result } = renderHook(() => useStartAtLogin());
    await act(async () => {
      await result.current.setEnabled(true);
    });
    expect(result.current.available).toBe(false);
    expect(notify.success).not.toHaveBeenCalled();
  });

  it('shows the host’s answer and switches through the host', async () => {
    const host = installFakeHostBridge({ 'plugin:autostart|is_enabled': () => true });
    const { result } = renderHook(() => useStartAtLogin());
    await waitFor(() => expect(result.current.available).toBe(true));
    expect(result.current.enabled).toBe(true);
    await act(async () => {
      await result.current.setEnabled(false);
    });
    expect(host.commands()).toEqual(['plugin:autostart|is_enabled', 'plugin:autostart|disable']);
    expect(result.current.enabled).toBe(false);
    expect(notify.success).toHaveBeenCalledWith('Start at login disabled');
  });

  it('stays hidden when the host cannot answer', async () => {
    installFakeHostBridge({
      'plugin:autostart|is_enabled': () => {
        throw new Error('not supported');
      },
    });
    const { result } = renderHook(() => useStartAtLogin());
    await waitFor(() =>
      expect(console.error).toHaveBeenCalledWith(
        'Failed to load autostart status:',
        expect.any(Error),
      ),
    );
    expect(result.current.available).toBe(false);
  });

  it('keeps the switch and shows the error text when a change fails', async () => {
    installFakeHostBridge({
      'plugin:autostart|is_enabled': () => false,
      'plugin:autostart|enable': () => {
        throw new Error('denied');
      },
    });
    const { result } = renderHook(() => useStartAtLogin());
    await waitFor(() => expect(result.current.available).toBe(true));
    await act(async () => {
      await result.current.setEnabled(true);
    });
    expect(result.current).toMatchObject({
      enabled: false,
      busy: false,
      error: 'Failed to update start at login setting.',
    });
    expect(notify.error).toHaveBeenCalledWith('Failed to update start at login setting');
  });
});
