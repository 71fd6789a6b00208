import type { PostHog } from 'posthog-js/no-external';
import { deferredAnalyticsClient } from './deferredAnalyticsClient';

/** What the page asks of the analytics service. */
export type AnalyticsClient = Pick<
  PostHog,
  'capture' | 'identify' | 'setPersonProperties' | 'reset' | 'captureException'
>;

export interface AnalyticsSettings {
  projectKey: string;
  apiHost: string;
}

let client: AnalyticsClient | null | undefined;

/**
 * The page's one analytics client, made on first use; null (analytics off) without a project key.
 * Its service's script loads and starts once `startsAfter` settles (starting takes the main thread
 * for a good part of a second); calls made before then are kept and handed over in order.
 */
export function analyticsClientFor(
  settings: AnalyticsSettings,
  startsAfter: Promise<unknown> = Promise.resolve(),
): AnalyticsClient | null {
  if (client !== undefined) return client;
  if (!settings.projectKey) {
    client = null;
    return client;
  }
  client = deferredAnalyticsClient(async () => {
    await startsAfter.catch(() => undefined);
    const { startAnalyticsService } = await import('./analyticsService');
    return startAnalyticsService(settings);
  });
  return client;
}

/** Forgets the client so a test can start another; the page itself keeps one for its life. */
export function forgetAnalyticsClientForTests(): void {
  client = undefined;
}
