import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import type { RequestContext } from '../http/context';
import { mimeTypeOf } from './mimeTypes';

/**
 * Resolves a URL path below a folder; null when it would leave the folder or names no file. The
 * path is percent-decoded once and checked after normalising, so "..", encoded slashes and NUL fail.
 */
export function fileBelow(root: string, urlPath: string): string | null {
  let decoded: string;
  try {
    decoded = decodeURIComponent(urlPath);
  } catch {
    return null;
  }
  if (decoded.includes('\0')) return null;
  const base = path.resolve(root);
  const target = path.resolve(base, `.${path.posix.normalize(`/${decoded}`)}`);
  if (target !== base && !target.startsWith(base + path.sep)) return null;
  try {
    return fs.statSync(target).isFile() ? target : null;
  } catch {
    return null;
  }
}

const etags = new Map<string, { mtimeMs: number; size: number; etag: string }>();

function etagOf(file: string, stat: fs.Stats): string {
  const cached = etags.get(file);
  if (cached && cached.mtimeMs === stat.mtimeMs && cached.size === stat.size) return cached.etag;
  const etag = `"${crypto.createHash('sha1').update(fs.readFileSync(file)).digest('base64url')}"`;
  etags.set(file, { mtimeMs: stat.mtimeMs, size: stat.size, etag });
  return etag;
}

/** Sends a file with its media type and ETag; HEAD gets the headers only, a matching ETag gets 304. */
export function sendFile(ctx: RequestContext, file: string, cacheControl: string): void {
  const stat = fs.statSync(file);
  const etag = etagOf(file, stat);
  const headers = {
    'Content-Type': mimeTypeOf(file),
    'Cache-Control': cacheControl,
    ETag: etag,
    'Last-Modified': stat.mtime.toUTCString(),
  };
  if (ctx.header('if-none-match') === etag) {
    ctx.res.writeHead(304, headers);
    ctx.res.end();
    return;
  }
  ctx.res.writeHead(200, { ...headers, 'Content-Length': String(stat.size) });
  if (ctx.method === 'HEAD') {
    ctx.res.end();
    return;
  }
  fs.createReadStream(file).pipe(ctx.res);
}
