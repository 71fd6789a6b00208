import type { IncomingMessage, ServerResponse } from 'node:http';
import { parseBoundedJson } from './jsonLimits';

export class BodyTooLargeError extends Error {
  constructor(readonly limit: number) {
    super(`Request body is larger than the limit of ${limit} bytes`);
  }
}

export class InvalidJsonError extends Error {
  constructor(detail: string) {
    super(detail);
  }
}

export interface RequestContext {
  req: IncomingMessage;
  res: ServerResponse;
  method: string;
  url: URL;
  /** Path without the query, percent-decoding left to the handler. */
  path: string;
  header(name: string): string | undefined;
  readBody(): Promise<Buffer>;
  /** The body as JSON; an empty body gives `undefined`. */
  readJson(): Promise<unknown>;
}

export function createContext(
  req: IncomingMessage,
  res: ServerResponse,
  maxBodyBytes: number,
): RequestContext {
  const url = new URL(req.url ?? '/', 'http://localhost');
  let bodyPromise: Promise<Buffer> | null = null;
  const readBody = () => (bodyPromise ??= readLimited(req, maxBodyBytes));
  return {
    req,
    res,
    method: (req.method ?? 'GET').toUpperCase(),
    url,
    path: url.pathname,
    header(name) {
      const value = req.headers[name.toLowerCase()];
      return Array.isArray(value) ? value[0] : value;
    },
    readBody,
    async readJson() {
      const body = await readBody();
      const text = body.toString('utf8');
      if (text.trim() === '') return undefined;
      try {
        return parseBoundedJson(text);
      } catch (error) {
        throw new InvalidJsonError((error as Error).message);
      }
    },
  };
}

function readLimited(req: IncomingMessage, limit: number): Promise<Buffer> {
  const declared = Number(req.headers['content-length']);
  if (Number.isFinite(declared) && declared > limit) {
    req.resume();
    return Promise.reject(new BodyTooLargeError(limit));
  }
  return new Promise((resolve, reject) => {
    const chunks: Buffer[] = [];
    let size = 0;
    let failed = false;
    req.on('data', (chunk: Buffer) => {
      if (failed) return;
      size += chunk.length;
      if (size > limit) {
        failed = true;
        reject(new BodyTooLargeError(limit));
        return;
      }
      chunks.push(chunk);
    });
    req.on('end', () => {
      if (!failed) resolve(Buffer.concat(chunks));
    });
    req.on('error', (error) => {
      if (!failed) reject(error);
      failed = true;
    });
  });
}

export function sendJson(
  res: ServerResponse,
  status: number,
  body: unknown,
  headers: Record<string, string> = {},
): void {
  const text = JSON.stringify(body);
  res.writeHead(status, {
    'Content-Type': 'application/json; charset=utf-8',
    'Content-Length': String(Buffer.byteLength(text)),
    ...headers,
  });
  res.end(text);
}

export function sendEmpty(
  res: ServerResponse,
  status: number,
  headers: Record<string, string> = {},
): void {
  res.writeHead(status, headers);
  res.end();
}

export function sendText(
  res: ServerResponse,
  status: number,
  contentType: string,
  text: string | Buffer,
): void {
  res.writeHead(status, {
    'Content-Type': contentType,
    'Content-Length': String(Buffer.byteLength(text)),
  });
  res.end(text);
}

export function redirect(res: ServerResponse, status: 302 | 303, location: string): void {
  res.writeHead(status, { Location: location, 'Content-Length': '0', 'Cache-Control': 'no-store' });
  res.end();
}

/** Parses an `application/x-www-form-urlencoded` or JSON body into a flat record of strings. */
export async function readForm(ctx: RequestContext): Promise<Record<string, string>> {
  const type = ctx.header('content-type') ?? '';
  if (type.includes('application/json')) {
    const json = await ctx.readJson();
    const result: Record<string, string> = {};
    if (json && typeof json === 'object') {
      for (const [key, value] of Object.entries(json))
        if (typeof value === 'string') result[key] = value;
    }
    return result;
  }
  const body = await ctx.readBody();
  return Object.fromEntries(new URLSearchParams(body.toString('utf8')));
}
