import { render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { MemoryRouter, Route, Routes, useLocation } from 'react-router';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { installFakeHostBridge, removeHostBridge } from '@/shell/bridge/testSupport/fakeHostBridge';
import { ExternalLink } from './ExternalLink';

function Where() {
  const location = useLocation();
  return <output data-testid="where">{`${location.pathname}${location.search}`}</output>;
}

function renderAt(element: React.ReactNode) {
  return render(
    <MemoryRouter initialEntries={['/auth?mode=register']}>
      <Routes>
        <Route
          path="*"
          element={
            <>
              {element}
              <Where />
            </>
          }
        />
      </Routes>
    </MemoryRouter>,
  );
}

afterEach(() => {
  removeHostBridge();
  vi.restoreAllMocks();
});

describe('ExternalLink', () => {
  it('renders a link to href with a pointer cursor and the caller’s classes and attributes', () => {
    renderAt(
      <ExternalLink
        href="https://tavrin.example/terms-of-service"
        className="underline"
        aria-label="Terms"
      >
        Terms of Service
      </ExternalLink>,
    );
    const link = screen.getByRole('link', { name: 'Terms' });
    expect(link).toHaveAttribute('href', 'https://tavrin.example/terms-of-service');
    expect(link).toHaveClass('cursor-pointer', 'underline');
  });

  it('in the desktop shell asks the host to open externalUrl (else href) and stays on the route', async () => {
    const { invoke } = installFakeHostBridge();
    const onClick = vi.fn();
    const user = userEvent.setup();
    renderAt(
      <>
        <ExternalLink
          href="/privacy-policy"
          externalUrl="https://tavrin.example/privacy-policy"
          onClick={onClick}
        >
          Privacy Policy
        </ExternalLink>
        <ExternalLink href="https://tavrin.example/terms-of-service">Terms of Service</ExternalLink>
      </>,
    );

    await user.click(screen.getByText('Privacy Policy'));
    await user.click(screen.getByText('Terms of Service'));
    expect(onClick).toHaveBeenCalledWith(expect.objectContaining({ type: 'click' }));
    expect(invoke.mock.calls).toEqual([
      ['plugin:opener|open_url', { url: 'https://tavrin.example/privacy-policy' }, undefined],
      ['plugin:opener|open_url', { url: 'https://tavrin.example/terms-of-service' }, undefined],
    ]);
    expect(screen.getByTestId('where')).toHaveTextContent('/auth?mode=register');
  });

  it('navigates within the application to an address of its own origin', async () => {
    const user = userEvent.setup();
    renderAt(<ExternalLink href={`${window.location.origin}/snip/abc?x=1`}>Shared</ExternalLink>);
    await user.click(screen.getByText('Shared'));
    expect(screen.getByTestId('where')).toHaveTextContent('/snip/abc?x=1');
  });

  it('opens an address of its own origin in a new browsing context when asked to', async () => {
    const open = vi.spyOn(window, 'open').mockReturnValue(null);
    const user = userEvent.setup();
    const own = `${window.location.origin}/app?view=shared`;
    renderAt(
      <ExternalLink href={own} target="_blank">
        Own
      </ExternalLink>,
    );
    await user.click(screen.getByText('Own'));
    expect(open).toHaveBeenCalledWith(own, '_blank', 'noopener,noreferrer');
    expect(screen.getByTestId('where')).toHaveTextContent('/auth?mode=register');
  });

  it('leaves for another site’s address, which in-app navigation cannot show', async () => {
    const assign = vi.fn();
    const open = vi.spyOn(window, 'open').mockReturnValue(null);
    vi.stubGlobal('location', {
      ...window.location,
      href: window.location.href,
      origin: window.location.origin,
      assign,
    });
    const user = userEvent.setup();
    try {
      renderAt(
        <>
          <ExternalLink href="https://tavrin.example/terms-of-service">Terms</ExternalLink>
          <ExternalLink href="https://tavrin.example/contact" target="_blank">
            Contact
          </ExternalLink>
        </>,
      );
      await user.click(screen.getByText('Terms'));
      await user.click(screen.getByText('Contact'));
      expect(assign).toHaveBeenCalledWith('https://tavrin.example/terms-of-service');
      expect(open).toHaveBeenCalledWith(
        'https://tavrin.example/contact',
        '_blank',
        'noopener,noreferrer',
      );
      expect(screen.getByTestId('where')).toHaveTextContent('/auth?mode=register');
    } finally {
      vi.unstubAllGlobals();
    }
  });

  it('when the host fails, writes "Error handling link click:" and falls back to the browser road', async () => {
    const failure = new Error('Command plugin:opener|open_url not allowed by ACL');
    installFakeHostBridge({ 'plugin:opener|open_url': failure });
    const consoleError = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const user = userEvent.setup();
    renderAt(<ExternalLink href="/auth?mode=login">Sign in</ExternalLink>);

    await user.click(screen.getByText('Sign in'));
    await waitFor(() => expect(screen.getByTestId('where')).toHaveTextContent('/auth?mode=login'));
    expect(consoleError).toHaveBeenCalledWith('Error handling link click:', failure);
  });

  it('a failing onClick is written to the console and goes no further', async () => {
    const consoleError = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const failure = new Error('boom');
    const user = userEvent.setup();
    renderAt(
      <ExternalLink
        href="/elsewhere"
        onClick={() => {
          throw failure;
        }}
      >
        Broken
      </ExternalLink>,
    );
    await user.click(screen.getByText('Broken'));
    expect(consoleError).toHaveBeenCalledWith('Error handling link click:', failure);
    expect(screen.getByTestId('where')).toHaveTextContent('/auth?mode=register');
  });
});
