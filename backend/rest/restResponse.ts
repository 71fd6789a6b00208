import type { RequestContext } from '../http/context';
import { sendJson } from '../http/context';
import { DatabaseError } from '../store/databaseError';

export interface Preferences {
  representation: 'representation' | 'minimal' | 'headers-only' | null;
  resolution: 'merge' | 'ignore' | null;
  missingDefault: boolean;
  count: boolean;
}

export function readPreferences(ctx: RequestContext): Preferences {
  const values = (ctx.req.headers.prefer ? String(ctx.req.headers.prefer) : '')
    .split(',')
    .map((part) => part.trim().toLowerCase());
  const value = (name: string) =>
    values.find((part) => part.startsWith(`${name}=`))?.slice(name.length + 1) ?? null;
  const representation = value('return');
  const resolution = value('resolution');
  return {
    representation:
      representation === 'representation' ||
      representation === 'minimal' ||
      representation === 'headers-only'
        ? representation
        : null,
    resolution:
      resolution === 'merge-duplicates'
        ? 'merge'
        : resolution === 'ignore-duplicates'
          ? 'ignore'
          : null,
    missingDefault: value('missing') === 'default',
    count: value('count') !== null,
  };
}

export interface AcceptedForm {
  single: boolean;
  stripNulls: boolean;
}

/** Which answer form the client asked for; the forms this server cannot give are refused. */
export function readAccept(ctx: RequestContext): AcceptedForm {
  const accept = (ctx.header('accept') ?? '').trim();
  if (accept === '' || accept === '*/*') return { single: false, stripNulls: false };
  const forms = accept.split(',').map((part) => part.trim().toLowerCase());
  for (const form of forms) {
    const [type = '', ...params] = form.split(';').map((part) => part.trim());
    const stripNulls = params.includes('nulls=stripped');
    if (type === 'application/vnd.pgrst.object+json' || type === 'application/vnd.pgrst.object') {
      return { single: true, stripNulls };
    }
    if (
      ['application/json', 'application/vnd.pgrst.array+json', '*/*', 'application/*'].includes(
        type,
      )
    ) {
      return { single: false, stripNulls };
    }
  }
  throw new DatabaseError(406, 'PGRST107', `None of these media types are available: ${accept}`);
}

export function singleRowError(count: number): DatabaseError {
  return new DatabaseError(
    406,
    'PGRST116',
    'Cannot coerce the result to a single JSON object',
    `The result contains ${count} rows`,
  );
}

export function sendDatabaseError(ctx: RequestContext, error: DatabaseError): void {
  sendJson(ctx.res, error.status, error.toJSON());
}
