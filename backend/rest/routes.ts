import {
  BodyTooLargeError,
  InvalidJsonError,
  sendEmpty,
  sendJson,
  type RequestContext,
} from '../http/context';
import { hasValidApiKey, refuseApiKey } from '../http/gateway';
import { requesterId, resolveRequester } from '../auth/requester';
import type { Procedures } from '../rpc/procedures';
import { DatabaseError } from '../store/databaseError';
import { findTable, type StoredRow, type TableSpec } from '../store/publicTables';
import { toApiRow } from '../store/values';
import type { WriteFailures } from '../testMode/writeFailures';
import { parseRestQuery, type RestQuery } from './queryParams';
import {
  readAccept,
  readPreferences,
  sendDatabaseError,
  singleRowError,
  type AcceptedForm,
} from './restResponse';
import { project } from './rowFilters';
import type { TableAccess } from './tableAccess';

export interface RestDeps {
  tables: TableAccess;
  procedures: Procedures;
  failures: WriteFailures;
  secret: Buffer;
  anonKey: string;
}

const invalidJson = (details: string | null = null) =>
  new DatabaseError(400, 'PGRST102', 'Empty or invalid json', details);

export async function handleRest(
  ctx: RequestContext,
  subPath: string,
  deps: RestDeps,
): Promise<void> {
  if (!hasValidApiKey(ctx, deps.anonKey)) {
    refuseApiKey(ctx);
    return;
  }
  try {
    const resolved = resolveRequester(ctx, deps.secret, deps.anonKey);
    if (!resolved.ok) {
      throw resolved.reason === 'expired'
        ? new DatabaseError(401, 'PGRST303', 'JWT expired')
        : new DatabaseError(401, 'PGRST301', 'JWSError JWSInvalidSignature');
    }
    const userId = requesterId(resolved.requester);
    const name = decodeURIComponent(subPath.replace(/^\/+/, ''));
    if (name.startsWith('rpc/')) {
      await callProcedure(ctx, name.slice(4), userId, deps);
      return;
    }
    const table = findTable(name);
    if (!table) {
      throw new DatabaseError(
        404,
        'PGRST205',
        `Could not find the table 'public.${name}' in the schema cache`,
      );
    }
    await handleTable(ctx, table, userId, deps);
  } catch (error) {
    if (error instanceof DatabaseError) sendDatabaseError(ctx, error);
    else if (error instanceof InvalidJsonError) sendDatabaseError(ctx, invalidJson(error.message));
    else if (error instanceof BodyTooLargeError) sendJson(ctx.res, 413, { message: error.message });
    else throw error;
  }
}

async function callProcedure(
  ctx: RequestContext,
  name: string,
  userId: string | null,
  deps: RestDeps,
): Promise<void> {
  if (!deps.procedures.has(name)) {
    throw new DatabaseError(
      404,
      'PGRST202',
      `Could not find the function public.${name} without parameters in the schema cache`,
    );
  }
  if (ctx.method !== 'POST') {
    // Procedures may change data (delete_user_account deletes it): a link, a prefetch or a
    // cross-site GET must never run one.
    const refusal = new DatabaseError(405, 'PGRST101', 'Only POST is allowed for this function');
    sendJson(ctx.res, 405, refusal.toJSON(), { Allow: 'POST' });
    return;
  }
  const args = await ctx.readJson();
  if (args !== undefined && (typeof args !== 'object' || args === null || Array.isArray(args)))
    throw invalidJson();
  const names = Object.keys((args as Record<string, unknown>) ?? {});
  if (names.length > 0) {
    throw new DatabaseError(
      404,
      'PGRST202',
      `Could not find the function public.${name}(${names.join(', ')}) in the schema cache`,
    );
  }
  const result = deps.procedures.call(name, userId);
  sendJson(ctx.res, 200, result);
}

function answerRows(table: TableSpec, rows: StoredRow[], query: RestQuery, form: AcceptedForm) {
  const shaped = rows.map((row) => project(toApiRow(table, row), query.select, form.stripNulls));
  return form.single ? shaped[0] : shaped;
}

async function readWriteBody(
  ctx: RequestContext,
  allowArray: boolean,
): Promise<Record<string, unknown>[]> {
  const body = await ctx.readJson();
  const items = Array.isArray(body) && allowArray ? body : [body];
  if (items.length === 0 && allowArray) return [];
  for (const item of items) {
    if (!item || typeof item !== 'object' || Array.isArray(item)) throw invalidJson();
  }
  return items as Record<string, unknown>[];
}

async function handleTable(
  ctx: RequestContext,
  table: TableSpec,
  userId: string | null,
  deps: RestDeps,
) {
  const query = parseRestQuery(table, ctx.url.searchParams);
  const form = readAccept(ctx);
  const prefer = readPreferences(ctx);
  const { tables } = deps;

  if (ctx.method === 'GET' || ctx.method === 'HEAD') {
    const { rows, total } = tables.select(table, query, userId);
    if (form.single && rows.length !== 1) throw singleRowError(rows.length);
    const range = rows.length === 0 ? '*' : `${query.offset}-${query.offset + rows.length - 1}`;
    const headers = { 'Content-Range': `${range}/${prefer.count ? total : '*'}` };
    if (ctx.method === 'HEAD') sendEmpty(ctx.res, 200, headers);
    else sendJson(ctx.res, 200, answerRows(table, rows, query, form), headers);
    return;
  }
  if (!['POST', 'PATCH', 'DELETE'].includes(ctx.method)) {
    throw new DatabaseError(405, 'PGRST117', `Unsupported HTTP method: ${ctx.method}`);
  }

  const input = ctx.method === 'DELETE' ? [] : await readWriteBody(ctx, ctx.method === 'POST');
  const failure = deps.failures.take();
  if (failure?.network) {
    ctx.req.socket.destroy();
    return;
  }
  if (failure) throw new DatabaseError(failure.status, failure.code, failure.message);
  if (ctx.method !== 'POST' && query.filters.length === 0) {
    throw new DatabaseError(
      400,
      '21000',
      `${ctx.method === 'PATCH' ? 'UPDATE' : 'DELETE'} requires a WHERE clause`,
    );
  }

  const written = tables.transaction(() => {
    const rows =
      ctx.method === 'POST'
        ? tables.insert(
            table,
            input,
            {
              columns: query.columns,
              onConflict: query.onConflict,
              resolution: prefer.resolution,
              missingDefault: prefer.missingDefault,
            },
            userId,
          )
        : ctx.method === 'PATCH'
          ? tables.update(table, query, input[0]!, userId)
          : tables.delete(table, query, userId);
    // A single-object answer that is not exactly one row undoes the write, as the real server does.
    if (form.single && prefer.representation === 'representation' && rows.length !== 1) {
      throw singleRowError(rows.length);
    }
    return rows;
  });

  const status = ctx.method === 'POST' ? 201 : 200;
  if (prefer.representation === 'representation') {
    sendJson(ctx.res, status, answerRows(table, written, query, form));
  } else {
    sendEmpty(ctx.res, ctx.method === 'POST' ? 201 : 204, {
      'Content-Range': `*/${prefer.count ? written.length : '*'}`,
    });
  }
}
