import type { AnalyticsClient } from './analyticsClient';
import {
  makeKeptCall,
  storeKeptCalls,
  takeKeptCalls,
  type AnalyticsMethod,
  type KeptCall,
} from './keptAnalyticsCalls';

/**
 * An analytics client usable at once whose real client starts later: every call made before then
 * (and every uncaught error or rejection the page meets meanwhile) is kept and handed over in the
 * order it happened, then calls go straight through. Should the page leave first (a sign-in
 * through a provider's page, a closed window), its kept calls are stored and the next page's
 * client makes them before its own, as it does when this page's client cannot start.
 */
export function deferredAnalyticsClient(
  start: () => Promise<AnalyticsClient>,
  storage: Storage = window.localStorage,
): AnalyticsClient {
  let client: AnalyticsClient | null = null;
  let pending: KeptCall[] = [];
  const call = (method: AnalyticsMethod, args: unknown[]) => {
    if (client) (client[method] as (...callArgs: unknown[]) => unknown)(...args);
    else pending.push({ method, args, at: Date.now() });
    return undefined;
  };

  // The real client hooks the page's error handlers when it starts; until then the errors wait here.
  const onError = (event: ErrorEvent) =>
    call('captureException', [event.error ?? new Error(event.message)]);
  const onRejection = (event: PromiseRejectionEvent) => call('captureException', [event.reason]);
  const onLeave = () => {
    storeKeptCalls(storage, pending);
    pending = [];
  };
  window.addEventListener('error', onError);
  window.addEventListener('unhandledrejection', onRejection);
  window.addEventListener('pagehide', onLeave);
  const stopListening = () => {
    window.removeEventListener('error', onError);
    window.removeEventListener('unhandledrejection', onRejection);
    window.removeEventListener('pagehide', onLeave);
  };

  void start().then(
    (started) => {
      stopListening();
      // In one go, earlier pages' calls first: nothing made meanwhile can come between them.
      for (const kept of [...takeKeptCalls(storage), ...pending]) makeKeptCall(started, kept);
      pending = [];
      client = started;
    },
    (error: unknown) => {
      // Everything stays kept, and is stored as the page leaves, for a later page's client.
      console.error('Analytics did not start:', error);
    },
  );

  return {
    capture: (...args) => call('capture', args),
    identify: (...args) => call('identify', args),
    setPersonProperties: (...args) => call('setPersonProperties', args),
    reset: (...args) => call('reset', args),
    captureException: (...args) => call('captureException', args),
  };
}
