// The bundle without a script loader, plus the exception hooks it would otherwise fetch: the
// analytics client never brings code from its service into the page (the desktop page holds the
// host bridge).
import posthog, { type PostHog, type PostHogConfig } from 'posthog-js/no-external';
import 'posthog-js/dist/exception-autocapture';

export type AnalyticsClient = PostHog;

export interface AnalyticsSettings {
  projectKey: string;
  apiHost: string;
}

export const ANALYTICS_CLIENT_OPTIONS: Partial<PostHogConfig> = {
  capture_exceptions: true,
  debug: false,
  // Nothing remote is loaded or switched on from the service's side.
  disable_external_dependency_loading: true,
  disable_session_recording: true,
  disable_surveys: true,
  disable_product_tours: true,
  disable_conversations: true,
  disable_web_experiments: true,
  advanced_disable_toolbar_metrics: true,
  opt_in_site_apps: false,
};

let client: AnalyticsClient | null | undefined;

/** The page's one analytics client, started on first use; null (analytics off) without a project key. */
export function analyticsClientFor(settings: AnalyticsSettings): AnalyticsClient | null {
  if (client !== undefined) return client;
  if (!settings.projectKey) {
    client = null;
    return client;
  }
  client =
    posthog.init(settings.projectKey, {
      ...ANALYTICS_CLIENT_OPTIONS,
      api_host: settings.apiHost,
    }) ?? posthog;
  return client;
}

/** Forgets the client so a test can start another; the page itself keeps one for its life. */
export function forgetAnalyticsClientForTests(): void {
  client = undefined;
}
