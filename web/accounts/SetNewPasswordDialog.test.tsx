import '@/kit/testSupport/jsdomShims';
import { act, fireEvent, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import { REDIRECT_AFTER_UPDATE_MS } from './SetNewPasswordDialog';
import {
  quietAuthPageTests,
  renderPage,
  shownNotice,
  signedInBackend,
} from './testSupport/authPageTests';

quietAuthPageTests();

describe('SetNewPasswordDialog', () => {
  async function openWithSession() {
    const backend = signedInBackend();
    const rendered = await renderPage('/auth?mode=reset-password', backend);
    const dialog = await screen.findByRole('dialog', { name: 'Set New Password' });
    await within(dialog).findByText('Please enter your new password below.');
    return { ...rendered, dialog };
  }

  async function fill(dialog: HTMLElement, password: string, confirmation: string) {
    const newPassword = within(dialog).getByLabelText('New Password');
    const confirm = within(dialog).getByLabelText('Confirm Password');
    for (const [field, value] of [
      [newPassword, password],
      [confirm, confirmation],
    ] as const) {
      await userEvent.clear(field);
      if (value) await userEvent.type(field, value);
    }
    // Past the browser's own checks, so the dialog's run as they do where those pass.
    newPassword.closest('form')!.noValidate = true;
    return within(dialog).getByRole('button', { name: 'Update Password' });
  }

  async function submit(dialog: HTMLElement, password: string, confirmation: string) {
    await userEvent.click(await fill(dialog, password, confirmation));
  }

  it.each([
    ['', 'abcdef', 'Missing Password', 'Please enter and confirm your new password'],
    ['abc', 'abd', "Passwords Don't Match", 'Please make sure both passwords match'],
    ['abc', 'abc', 'Password Too Short', 'Password must be at least 6 characters long'],
  ])('%j and %j give "%s"', async (password, confirmation, title, description) => {
    const { dialog, backend } = await openWithSession();
    await submit(dialog, password, confirmation);
    expect(shownNotice()).toEqual({ title, description, variant: 'destructive' });
    expect(backend.updateUser).not.toHaveBeenCalled();
  });

  it('a refused update shows its message and keeps the form', async () => {
    const { dialog, backend } = await openWithSession();
    backend.updateUser.mockResolvedValue({
      data: { user: null },
      error: new Error('New password should be different from the old password.'),
    });
    await submit(dialog, 'same old', 'same old');
    expect(shownNotice()).toEqual({
      title: 'Password Update Failed',
      description: 'New password should be different from the old password.',
      variant: 'destructive',
    });
    expect(within(dialog).getByRole('button', { name: 'Update Password' })).toBeEnabled();
  });

  it('a session gone by the submit is a "Session Error"', async () => {
    const { dialog, backend } = await openWithSession();
    backend.getSession.mockResolvedValue({ data: { session: null }, error: null });
    await submit(dialog, 'brand new', 'brand new');
    expect(shownNotice()?.title).toBe('Session Error');
  });

  it('after success the dialog cannot be closed and the app opens 2 seconds later', async () => {
    const { dialog, backend, path, analytics } = await openWithSession();
    const button = await fill(dialog, 'brand new', 'brand new');
    // The redirect waits on a timer; a held clock shows it keeps the whole wait on any machine.
    // (User events wait on that clock too, so the press is a plain click.)
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    await act(async () => {
      fireEvent.click(button);
    });
    expect(backend.updateUser).toHaveBeenCalledWith({ password: 'brand new' });
    expect(shownNotice()).toEqual({
      title: 'Password Updated',
      description: 'Your password has been successfully updated',
      variant: undefined,
    });
    expect(analytics.capture).toHaveBeenCalledWith('password_reset_completed');
    expect(within(dialog).getByText('Redirecting you to the app...')).toBeInTheDocument();
    fireEvent.keyDown(within(dialog).getByText('Redirecting you to the app...'), { key: 'Escape' });
    expect(screen.getByRole('dialog', { name: 'Set New Password' })).toBeInTheDocument();
    act(() => vi.advanceTimersByTime(REDIRECT_AFTER_UPDATE_MS - 1));
    expect(path()).toMatch(/^\/auth/);
    act(() => vi.advanceTimersByTime(1));
    expect(path()).toBe('/app');
  });
});
