import zlib from 'node:zlib';
import { JsonTooDeepError, parseBoundedJson } from '../http/jsonLimits';

export class PayloadError extends Error {}

export interface CapturedEvent {
  event: string;
  distinct_id: string | null;
  properties: Record<string, unknown>;
  raw: Record<string, unknown>;
}

const MAX_INFLATED_BYTES = 20 * 1024 * 1024;

function inflate(body: Buffer): Buffer {
  try {
    return zlib.gunzipSync(body, { maxOutputLength: MAX_INFLATED_BYTES });
  } catch (error) {
    throw new PayloadError(`Could not decompress the payload: ${(error as Error).message}`);
  }
}

function fromBase64(text: string): string {
  const buffer = Buffer.from(
    text.replace(/\s/g, '').replace(/-/g, '+').replace(/_/g, '/'),
    'base64',
  );
  return buffer.toString('utf8');
}

/** The JSON text of an analytics request: plain, gzip ("gzip-js"), base64 or a form field `data`. */
export function payloadText(
  body: Buffer,
  contentType: string,
  compression: string | null,
  contentEncoding?: string,
): string {
  let bytes = body;
  if (
    contentEncoding === 'gzip' ||
    compression === 'gzip-js' ||
    compression === 'gzip' ||
    (bytes[0] === 0x1f && bytes[1] === 0x8b)
  ) {
    bytes = inflate(bytes);
  }
  let text = bytes.toString('utf8');
  if (contentType.includes('application/x-www-form-urlencoded') || /^data=/.test(text)) {
    const data = new URLSearchParams(text).get('data');
    if (data === null) throw new PayloadError('The form carries no data field');
    text = data;
  }
  const trimmed = text.trim();
  if (compression === 'base64' || (trimmed !== '' && !/^[[{]/.test(trimmed)))
    text = fromBase64(trimmed);
  return text;
}

function asRecord(value: unknown): Record<string, unknown> | null {
  return value && typeof value === 'object' && !Array.isArray(value)
    ? (value as Record<string, unknown>)
    : null;
}

/** The events of a capture or batch payload, in the order sent. */
export function decodeEvents(text: string): CapturedEvent[] {
  let json: unknown;
  try {
    json = text.trim() === '' ? [] : parseBoundedJson(text);
  } catch (error) {
    if (error instanceof JsonTooDeepError) throw new PayloadError(error.message);
    throw new PayloadError(`The payload is not JSON: ${(error as Error).message}`);
  }
  const container = asRecord(json);
  const list = Array.isArray(json)
    ? json
    : Array.isArray(container?.batch)
      ? (container!.batch as unknown[])
      : [json];
  const events: CapturedEvent[] = [];
  for (const item of list) {
    const raw = asRecord(item);
    if (!raw || typeof raw.event !== 'string') continue;
    const properties = asRecord(raw.properties) ?? {};
    const distinct = raw.distinct_id ?? properties.distinct_id ?? null;
    events.push({
      event: raw.event,
      distinct_id: distinct === null ? null : String(distinct),
      properties,
      raw,
    });
  }
  return events;
}
