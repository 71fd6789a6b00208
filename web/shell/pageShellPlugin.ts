import type { HtmlTagDescriptor, Plugin } from 'vite';

const AD_CONVERSION_ENV = 'VITE_AD_CONVERSION_ID';
const TAG_MANAGER_ORIGIN = 'https://www.googletagmanager.com';
// Account ids look like "AW-123456789"; anything else would be spliced into a script and a URL.
const AD_CONVERSION_ID_PATTERN = /^[A-Za-z0-9][A-Za-z0-9_-]{0,63}$/;

/**
 * The tag manager's loader and its standard set-up, or nothing when no account id is set. The
 * loader is fetched asynchronously in a browser only: the desktop page holds the host bridge, so
 * no outside code is run there.
 */
export function adConversionTags(accountId: string | undefined): HtmlTagDescriptor[] {
  const id = accountId?.trim();
  if (!id) return [];
  if (!AD_CONVERSION_ID_PATTERN.test(id)) {
    throw new Error(
      `${AD_CONVERSION_ENV} must be letters, digits, "-" or "_" (for example AW-123456789), got ${JSON.stringify(id)}`,
    );
  }
  const loaderUrl = `${TAG_MANAGER_ORIGIN}/gtag/js?id=${encodeURIComponent(id)}`;
  return [
    {
      tag: 'script',
      children: [
        '(function () {',
        '  if (window.__TAVRIN_DESKTOP__ === true) return;',
        "  var loader = document.createElement('script');",
        '  loader.async = true;',
        `  loader.src = ${JSON.stringify(loaderUrl)};`,
        '  document.head.appendChild(loader);',
        '})();',
      ].join('\n'),
      injectTo: 'head-prepend',
    },
    {
      tag: 'script',
      children: [
        'window.dataLayer = window.dataLayer || [];',
        'function gtag(){dataLayer.push(arguments);}',
        "gtag('js', new Date());",
        `gtag('config', ${JSON.stringify(id)});`,
      ].join('\n'),
      injectTo: 'head-prepend',
    },
  ];
}

const SYNC_LIBRARY_MODULES = /[\\/]node_modules[\\/]@powersync[\\/]/;

/**
 * The page shell's build-time parts: the ad-conversion tag when its account id is set, and the
 * sync library in a chunk of its own so the page shell preloads it beside the main script.
 */
export function pageShellPlugin(): Plugin {
  let accountId: string | undefined;
  return {
    name: 'tavrin-page-shell',
    config() {
      return {
        build: {
          rolldownOptions: {
            output: {
              codeSplitting: { groups: [{ name: 'powersync', test: SYNC_LIBRARY_MODULES }] },
            },
          },
        },
      };
    },
    configResolved(config) {
      accountId = config.env[AD_CONVERSION_ENV] as string | undefined;
    },
    transformIndexHtml: {
      order: 'pre',
      handler: () => adConversionTags(accountId),
    },
  };
}
