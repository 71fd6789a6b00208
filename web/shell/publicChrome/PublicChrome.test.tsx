import { resizeWindow } from '@/kit/testSupport/jsdomShims';
import { render, screen, within } from '@testing-library/react';
import { createStore, Provider } from 'jotai';
import { MemoryRouter } from 'react-router';
import { describe, expect, it } from 'vitest';
import { siteConfig } from '@/store/buildSettings';
import { PublicFooter } from './PublicFooter';
import { PublicNavBar } from './PublicNavBar';

function renderPublic(element: React.ReactNode) {
  return render(
    <Provider store={createStore()}>
      <MemoryRouter>{element}</MemoryRouter>
    </Provider>,
  );
}

describe('PublicNavBar', () => {
  it('links the logo to the product web site and offers sign-in and sign-up', () => {
    resizeWindow(1280);
    renderPublic(<PublicNavBar />);
    const home = screen.getByRole('link', { name: new RegExp(siteConfig.siteName) });
    expect(home).toHaveAttribute('href', siteConfig.siteOrigin);
    expect(within(home).getByAltText('tavrin Logo')).toHaveAttribute('src', '/tavrin-ai-box.png');
    expect(screen.getByRole('link', { name: 'Sign in' })).toHaveAttribute(
      'href',
      '/auth?mode=login',
    );
    expect(screen.getByRole('link', { name: 'Get Started' })).toHaveAttribute(
      'href',
      '/auth?mode=register',
    );
  });

  it('hides "Sign in" on a narrow window', () => {
    resizeWindow(600);
    renderPublic(<PublicNavBar />);
    expect(screen.queryByRole('link', { name: 'Sign in' })).not.toBeInTheDocument();
    expect(screen.getByRole('link', { name: 'Get Started' })).toBeInTheDocument();
  });
});

describe('PublicFooter', () => {
  it('shows the rights notice for this year and the site’s contact and legal pages', () => {
    renderPublic(<PublicFooter />);
    expect(
      screen.getByText(
        `© ${new Date().getFullYear()} ${siteConfig.siteName}. All rights reserved.`,
      ),
    ).toBeInTheDocument();
    expect(
      screen.getAllByRole('link').map((link) => [link.textContent, link.getAttribute('href')]),
    ).toEqual([
      ['Contact', `${siteConfig.siteOrigin}/contact`],
      ['Privacy Policy', `${siteConfig.siteOrigin}/privacy-policy`],
      ['Terms of Service', `${siteConfig.siteOrigin}/terms-of-service`],
    ]);
  });
});
