// @vitest-environment node
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import { adConversionTags } from './pageShellPlugin';

const pageShell = readFileSync(fileURLToPath(new URL('../index.html', import.meta.url)), 'utf8');

describe('page shell', () => {
  it('holds its items in document order', () => {
    const items = [
      '<!doctype html>',
      '<html lang="en">',
      '<meta charset="UTF-8" />',
      '<meta name="viewport" content="width=device-width, initial-scale=1.0" />',
      '<title>tavrin ai</title>',
      '<meta name="description" content="AI powered snippet manager" />',
      '<meta name="author" content="tavrin ai" />',
      '<meta property="og:title" content="tavrin ai" />',
      '<meta property="og:description" content="AI powered snippet manager" />',
      '<meta property="og:type" content="website" />',
      '<meta property="og:image" content="/tavrin-ai-social-cover.png" />',
      '<meta name="twitter:card" content="summary_large_image" />',
      '<meta name="twitter:image" content="/tavrin-ai-social-cover.png" />',
      '<script type="module" src="/app/main.tsx"></script>',
      '</head>',
      '<div id="root"></div>',
    ];
    const positions = items.map((item) => pageShell.indexOf(item));
    expect(positions.every((position) => position >= 0)).toBe(true);
    expect([...positions].sort((a, b) => a - b)).toEqual(positions);
    expect(pageShell.match(/<div /g)).toHaveLength(1);
  });
});

describe('ad-conversion tag', () => {
  it('is left out when no account id is set', () => {
    expect(adConversionTags(undefined)).toEqual([]);
    expect(adConversionTags('   ')).toEqual([]);
  });

  it('puts the loader and the standard set-up first in the head', () => {
    const [loader, setUp] = adConversionTags('AW-123456789');
    expect(loader?.injectTo).toBe('head-prepend');
    expect(setUp?.injectTo).toBe('head-prepend');
    expect(setUp?.children).toBe(
      [
        'window.dataLayer = window.dataLayer || [];',
        'function gtag(){dataLayer.push(arguments);}',
        "gtag('js', new Date());",
        `gtag('config', "AW-123456789");`,
      ].join('\n'),
    );
  });

  it('fetches the loader asynchronously in a browser and never in the desktop shell', () => {
    const [loader] = adConversionTags('AW-123456789');
    const run = (desktop: boolean) => {
      const appended: Array<{ async: boolean; src: string }> = [];
      const fakeWindow = { __TAVRIN_DESKTOP__: desktop };
      const fakeDocument = {
        createElement: () => ({ async: false, src: '' }),
        head: { appendChild: (element: { async: boolean; src: string }) => appended.push(element) },
      };
      new Function('window', 'document', String(loader?.children))(fakeWindow, fakeDocument);
      return appended;
    };
    expect(run(false)).toEqual([
      { async: true, src: 'https://www.googletagmanager.com/gtag/js?id=AW-123456789' },
    ]);
    expect(run(true)).toEqual([]);
  });

  it.each(['AW-1"); alert(1); ("', 'AW 123', '</script><script>', 'x'.repeat(65)])(
    'refuses an account id that is not a plain id: %s',
    (accountId) => {
      expect(() => adConversionTags(accountId)).toThrow(/VITE_AD_CONVERSION_ID must be/);
    },
  );
});
