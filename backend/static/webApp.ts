import fs from 'node:fs';
import path from 'node:path';
import { sendText, type RequestContext } from '../http/context';
import { fileBelow, sendFile } from './fileServing';

/**
 * The built web application: real files with their media types, and for every other path the page
 * shell (index.html), so the app's own routes load on reload and from links.
 */
export function handleWebApp(ctx: RequestContext, webRoot: string | undefined): void {
  const shell = webRoot ? path.join(webRoot, 'index.html') : null;
  if (!webRoot || !shell || !fs.existsSync(shell)) {
    sendText(
      ctx.res,
      404,
      'text/plain; charset=utf-8',
      'The web application has not been built (no index.html).\n',
    );
    return;
  }
  const urlPath = ctx.path;
  const candidates = [
    urlPath,
    `${urlPath.replace(/\/+$/, '')}.html`,
    `${urlPath.replace(/\/+$/, '')}/index.html`,
  ];
  for (const candidate of candidates) {
    const file = candidate === '/' ? null : fileBelow(webRoot, candidate);
    if (file) {
      // Hashed build output never changes under its name; everything else is checked each time.
      const immutable = /\/assets\//.test(
        file.slice(path.resolve(webRoot).length).replaceAll(path.sep, '/'),
      );
      sendFile(ctx, file, immutable ? 'public, max-age=31536000, immutable' : 'no-cache');
      return;
    }
  }
  sendFile(ctx, shell, 'no-cache');
}
