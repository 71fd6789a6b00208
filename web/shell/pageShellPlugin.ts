import type { HtmlTagDescriptor, Plugin } from 'vite';

const AD_CONVERSION_ENV = 'VITE_AD_CONVERSION_ID';
const TAG_MANAGER_ORIGIN = 'https://www.googletagmanager.com';
// Account ids look like "AW-123456789"; anything else would be spliced into a script and a URL.
const AD_CONVERSION_ID_PATTERN = /^[A-Za-z0-9][A-Za-z0-9_-]{0,63}$/;

/** The tag manager's loader and its standard set-up, or nothing when no account id is set. */
export function adConversionTags(accountId: string | undefined): HtmlTagDescriptor[] {
  const id = accountId?.trim();
  if (!id) return [];
  if (!AD_CONVERSION_ID_PATTERN.test(id)) {
    throw new Error(`${AD_CONVERSION_ENV} must be letters, digits, "-" or "_" (for example AW-123456789), got ${JSON.stringify(id)}`);
  }
  return [
    {
      tag: 'script',
      attrs: { async: true, src: `${TAG_MANAGER_ORIGIN}/gtag/js?id=${encodeURIComponent(id)}` },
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

// The bundler's small runtime rides along, so the page shell preloads exactly one script.
const SYNC_LIBRARY_MODULES = /[\\/]node_modules[\\/]@powersync[\\/]|rolldown[\\/]runtime/;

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
            output: { codeSplitting: { groups: [{ name: 'powersync', test: SYNC_LIBRARY_MODULES }] } },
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
