import type { AnalyticsClient } from './analyticsClient';

type Call = (client: AnalyticsClient) => unknown;

/**
 * An analytics client usable at once whose real client starts later: every call made before then
 * (and every uncaught error or rejection the page meets meanwhile) is kept and handed over in the
 * order it happened, then calls go straight through. Should the real client never start, the kept
 * calls stay unsent: there is nothing to send them with.
 */
export function deferredAnalyticsClient(start: () => Promise<AnalyticsClient>): AnalyticsClient {
  let client: AnalyticsClient | null = null;
  const pending: Call[] = [];
  const call = (apply: Call) => {
    if (client) apply(client);
    else pending.push(apply);
    return undefined;
  };

  // The real client hooks the page's error handlers when it starts; until then the errors wait here.
  const onError = (event: ErrorEvent) =>
    call((real) => real.captureException(event.error ?? event.message));
  const onRejection = (event: PromiseRejectionEvent) =>
    call((real) => real.captureException(event.reason));
  window.addEventListener('error', onError);
  window.addEventListener('unhandledrejection', onRejection);
  const stopListening = () => {
    window.removeEventListener('error', onError);
    window.removeEventListener('unhandledrejection', onRejection);
  };

  void start().then(
    (started) => {
      stopListening();
      // In one go: nothing made meanwhile can come between the kept calls.
      for (const apply of pending.splice(0)) apply(started);
      client = started;
    },
    (error: unknown) => {
      stopListening();
      pending.length = 0;
      console.error('Analytics did not start:', error);
    },
  );

  return {
    capture: (...args) => call((real) => real.capture(...args)),
    identify: (...args) => call((real) => real.identify(...args)),
    setPersonProperties: (...args) => call((real) => real.setPersonProperties(...args)),
    reset: (...args) => call((real) => real.reset(...args)),
    captureException: (...args) => call((real) => real.captureException(...args)),
  };
}
