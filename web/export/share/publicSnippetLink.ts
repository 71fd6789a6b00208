import { siteConfig } from '@/store/buildSettings';

/** The address where anyone can read a shared snippet. */
export function publicSnippetLink(snippetId: string): string {
  return `${siteConfig.siteOrigin}/snip/${encodeURIComponent(snippetId)}`;
}
