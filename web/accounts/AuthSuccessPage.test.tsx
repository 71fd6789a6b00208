import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { AuthSuccessPage } from './AuthSuccessPage';
import { browserLocation, returningUrl } from './returningUrl';

afterEach(() => {
  vi.restoreAllMocks();
  window.history.replaceState(null, '', '/');
});

describe('AuthSuccessPage', () => {
  it.each([
    ['?code=abc', 'tavrin://auth/callback?code=abc'],
    ['?code=abc&state=x%20y', 'tavrin://auth/callback?code=abc&state=x%20y'],
    ['', 'tavrin://auth/callback'],
  ])('hands %j to the desktop app as %s', (search, url) => {
    expect(returningUrl(search)).toBe(url);
  });

  it('sends the browser on at once and again from "Open App"', async () => {
    const assign = vi.spyOn(browserLocation, 'assign').mockImplementation(() => {});
    window.history.replaceState(null, '', '/auth-success?code=c-1');
    render(<AuthSuccessPage />);
    expect(screen.getByRole('heading', { name: 'Return to Tavrin AI' })).toBeInTheDocument();
    expect(
      screen.getByText(
        'Click the button below to finish logging in. You may close this window once the application opens.',
      ),
    ).toBeInTheDocument();
    expect(assign).toHaveBeenCalledWith('tavrin://auth/callback?code=c-1');
    await userEvent.click(screen.getByRole('button', { name: 'Open App' }));
    expect(assign).toHaveBeenCalledTimes(2);
  });
});
