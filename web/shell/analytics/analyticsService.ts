// The bundle without a script loader, plus the exception hooks it would otherwise fetch: the
// analytics client never brings code from its service into the page (the desktop page holds the
// host bridge). This module is a script of its own, loaded once the first screen has painted.
import posthog, { type PostHogConfig } from 'posthog-js/no-external';
import 'posthog-js/dist/exception-autocapture';
import type { AnalyticsClient, AnalyticsSettings } from './analyticsClient';
import { withKeptEventTime } from './keptAnalyticsCalls';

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
  // The client compresses a batch out of its queue in a promise; a page that leaves meanwhile takes
  // the batch with it, out of reach of the beacon the client sends as the page leaves. A batch
  // sent as plain JSON is under way from the moment it leaves the queue.
  disable_compression: true,
  // Events made before the client started are sent with the time they were made.
  before_send: withKeptEventTime,
};

/** Starts the analytics service's client; from here on it holds the page's error handlers. */
export function startAnalyticsService(settings: AnalyticsSettings): AnalyticsClient {
  return (
    posthog.init(settings.projectKey, {
      ...ANALYTICS_CLIENT_OPTIONS,
      api_host: settings.apiHost,
    }) ?? posthog
  );
}
