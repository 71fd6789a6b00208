import { describe, expect, it } from 'vitest';
import {
  analyticsConfig,
  LOCAL_ANALYTICS_KEY,
  LOCAL_BACKEND_ORIGIN,
  resolveBackendOrigin,
} from './buildSettings';

const page = (href: string) => {
  const url = new URL(href);
  return { protocol: url.protocol, origin: url.origin };
};

describe('resolveBackendOrigin', () => {
  it.each([
    [
      'a page the stand-in serves on another port',
      undefined,
      'http://127.0.0.1:40123/library',
      false,
      'http://127.0.0.1:40123',
    ],
    [
      'a page served over https',
      undefined,
      'https://tavrin.example/',
      false,
      'https://tavrin.example',
    ],
    ['the desktop page', undefined, 'app://localhost/', false, LOCAL_BACKEND_ORIGIN],
    ['the development server', undefined, 'http://localhost:5173/', true, LOCAL_BACKEND_ORIGIN],
    ['no page at all', undefined, null, false, LOCAL_BACKEND_ORIGIN],
    [
      'an address the build sets',
      'https://api.example/',
      'http://127.0.0.1:40123/',
      false,
      'https://api.example',
    ],
    [
      'an address the build sets, desktop',
      'http://127.0.0.1:6000',
      'app://localhost/',
      false,
      'http://127.0.0.1:6000',
    ],
    ['a blank build setting', '  ', 'http://127.0.0.1:40123/', false, 'http://127.0.0.1:40123'],
  ])('%s', (_, built, href, developmentServer, expected) => {
    expect(resolveBackendOrigin(built, href ? page(href) : undefined, developmentServer)).toBe(
      expected,
    );
  });
});

describe('analyticsConfig', () => {
  it('reports to the stand-in with its key, in the service key form, when the build sets none', () => {
    expect(analyticsConfig.projectKey).toBe(LOCAL_ANALYTICS_KEY);
    expect(LOCAL_ANALYTICS_KEY).toMatch(/^phc_[A-Za-z0-9]{43}$/);
    expect(analyticsConfig.apiHost).toBe(`${LOCAL_BACKEND_ORIGIN}/analytics`);
  });
});
