import { afterEach, describe, expect, it, vi } from 'vitest';
import { detectPlatform, platformFromUserAgent, type Platform } from './detectPlatform';

const USER_AGENTS: Array<[string, string, boolean, Platform]> = [
  [
    'Android phone, Chrome',
    'Mozilla/5.0 (Linux; Android 14; Pixel 8 Pro) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/124.0.6367.113 Mobile Safari/537.36',
    true,
    'Android',
  ],
  [
    'Android tablet, Firefox',
    'Mozilla/5.0 (Android 13; Tablet; rv:125.0) Gecko/125.0 Firefox/125.0',
    true,
    'Android',
  ],
  [
    'iPhone, Safari',
    'Mozilla/5.0 (iPhone; CPU iPhone OS 17_4_1 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.4.1 Mobile/15E148 Safari/604.1',
    true,
    'iOS',
  ],
  [
    'iPad, older iPadOS',
    'Mozilla/5.0 (iPad; CPU OS 12_5_7 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/12.1.2 Mobile/15E148 Safari/604.1',
    true,
    'iOS',
  ],
  [
    'iPad presenting itself as a Mac, with touch',
    'Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.4 Safari/605.1.15',
    true,
    'iOS',
  ],
  [
    'Windows 11 desktop shell (WebView2)',
    'Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/124.0.0.0 Safari/537.36 Edg/124.0.0.0',
    false,
    'Windows',
  ],
  [
    'Windows on a touch laptop, Firefox',
    'Mozilla/5.0 (Windows NT 10.0; Win64; x64; rv:125.0) Gecko/20100101 Firefox/125.0',
    true,
    'Windows',
  ],
  [
    'Mac, Safari',
    'Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.4 Safari/605.1.15',
    false,
    'macOS',
  ],
  [
    'Mac, Chrome',
    'Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/124.0.0.0 Safari/537.36',
    false,
    'macOS',
  ],
  [
    'Mac user agent naming arm64 (Safari and Chrome say Intel even on Apple silicon)',
    'Mozilla/5.0 (Macintosh; ARM64 Mac OS X 14_4) AppleWebKit/605.1.15 (KHTML, like Gecko) Tavrin/0.1.4',
    false,
    'macOS-arm',
  ],
  [
    'Linux desktop, Firefox',
    'Mozilla/5.0 (X11; Linux x86_64; rv:125.0) Gecko/20100101 Firefox/125.0',
    false,
    'Linux',
  ],
  [
    'Linux desktop shell (WebKitGTK)',
    'Mozilla/5.0 (X11; Ubuntu; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.0 Safari/605.1.15',
    false,
    'Linux',
  ],
  [
    'ChromeOS',
    'Mozilla/5.0 (X11; CrOS x86_64 14541.0.0) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/124.0.0.0 Safari/537.36',
    false,
    'unknown',
  ],
  ['empty user agent', '', false, 'unknown'],
];

describe('platformFromUserAgent', () => {
  it.each(USER_AGENTS)('%s gives the expected platform', (_name, userAgent, touch, expected) => {
    expect(platformFromUserAgent(userAgent, touch)).toBe(expected);
  });

  it('matches "Mac" exactly in case for the touch rule only', () => {
    expect(platformFromUserAgent('something mac-like', true)).toBe('macOS');
    expect(platformFromUserAgent('something Mac-like', true)).toBe('iOS');
  });
});

describe('detectPlatform', () => {
  afterEach(() => vi.restoreAllMocks());

  it('reads the browser’s user agent and touch support', () => {
    vi.spyOn(window.navigator, 'userAgent', 'get').mockReturnValue(
      'Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.4 Safari/605.1.15',
    );
    const hadTouch = 'ontouchend' in document;
    expect(detectPlatform()).toBe(hadTouch ? 'iOS' : 'macOS');
    Object.defineProperty(document, 'ontouchend', { configurable: true, value: null });
    expect(detectPlatform()).toBe('iOS');
    delete (document as unknown as Record<string, unknown>).ontouchend;
  });
});
