import type { AnalyticsClient } from './analyticsClient';

export type AnalyticsMethod = keyof AnalyticsClient;

/** An analytics call made before the client started, kept to be made on it later. */
export interface KeptCall {
  method: AnalyticsMethod;
  args: unknown[];
  /** When it was made (ms since the epoch): a captured event keeps that time. */
  at: number;
}

/** Where the calls of a page that left before its client started wait for the next page's. */
export const KEPT_CALLS_KEY = 'tavrin_analytics_unsent';

/**
 * The most calls kept in storage, the newest. Pages whose client never starts (its script cannot
 * be loaded) would otherwise add to the list at every visit until storage is full.
 */
export const MOST_STORED_CALLS = 500;

const METHODS: readonly AnalyticsMethod[] = [
  'capture',
  'identify',
  'setPersonProperties',
  'reset',
  'captureException',
];

interface StoredError {
  storedError: { name: string; message: string; stack?: string };
}

// An Error's fields are not its own enumerable ones: stored as they are, they would be lost.
function storable(value: unknown): unknown {
  if (!(value instanceof Error)) return value;
  const stored: StoredError = {
    storedError: { name: value.name, message: value.message, stack: value.stack },
  };
  return stored;
}

function restored(value: unknown): unknown {
  const stored = (value as Partial<StoredError> | null)?.storedError;
  if (!stored || typeof stored.message !== 'string') return value;
  const error = new Error(stored.message);
  if (stored.name !== error.name) error.name = stored.name;
  if (stored.stack) error.stack = stored.stack;
  return error;
}

function isKeptCall(value: unknown): value is KeptCall {
  const call = value as Partial<KeptCall> | null;
  return (
    !!call &&
    METHODS.includes(call.method as AnalyticsMethod) &&
    Array.isArray(call.args) &&
    typeof call.at === 'number'
  );
}

function read(storage: Storage): KeptCall[] {
  try {
    const list: unknown = JSON.parse(storage.getItem(KEPT_CALLS_KEY) ?? '[]');
    return Array.isArray(list) ? list.filter(isKeptCall) : [];
  } catch {
    return [];
  }
}

/** Adds calls after those stored already (a page leaving before its client started). */
export function storeKeptCalls(storage: Storage, calls: readonly KeptCall[]): void {
  if (calls.length === 0) return;
  const stored = calls.map((call) => ({ ...call, args: call.args.map(storable) }));
  try {
    const all = [...read(storage), ...stored];
    storage.setItem(KEPT_CALLS_KEY, JSON.stringify(all.slice(-MOST_STORED_CALLS)));
  } catch {
    // Storage full or refused: nothing else can carry them past the page's end.
  }
}

/** The stored calls, oldest first, taken out of storage so only one client makes them. */
export function takeKeptCalls(storage: Storage): KeptCall[] {
  const calls = read(storage);
  storage.removeItem(KEPT_CALLS_KEY);
  return calls.map((call) => ({ ...call, args: call.args.map(restored) }));
}

/**
 * The property a kept event carries its own time in until the client sends it (see
 * `withKeptEventTime`): a time given as a capture option would make the client send the event
 * at once on its own, and a request under way is lost when the page leaves right after, as it
 * does on a sign-in through a provider's page. Without options it waits in the client's batch,
 * which the client sends as the page leaves.
 */
export const KEPT_EVENT_TIME = '$tavrin_kept_event_time';

/** Makes a kept call on the started client; a captured event keeps the time it was made. */
export function makeKeptCall(client: AnalyticsClient, { method, args, at }: KeptCall): void {
  if (method === 'capture') {
    const [event, properties, options] = args as Parameters<AnalyticsClient['capture']>;
    if (options?.timestamp) client.capture(event, properties, options);
    else client.capture(event, { ...properties, [KEPT_EVENT_TIME]: at }, options);
    return;
  }
  (client[method] as (...callArgs: unknown[]) => unknown)(...args);
}

interface SentEvent {
  properties: Record<string, unknown>;
  timestamp?: Date;
}

/** Gives a kept event, as the client is about to send it, the time it was made. */
export function withKeptEventTime<Event extends SentEvent>(event: Event | null): Event | null {
  const at = event?.properties[KEPT_EVENT_TIME];
  if (!event || at === undefined) return event;
  const { [KEPT_EVENT_TIME]: _kept, ...properties } = event.properties;
  return typeof at === 'number' && Number.isFinite(at)
    ? { ...event, properties, timestamp: new Date(at) }
    : { ...event, properties };
}
