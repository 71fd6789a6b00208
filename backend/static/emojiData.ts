import { createRequire } from 'node:module';
import path from 'node:path';
import { sendJson, type RequestContext } from '../http/context';
import { fileBelow, sendFile } from './fileServing';

const require = createRequire(import.meta.url);
const emojiRoot = path.dirname(require.resolve('emojibase-data/package.json'));

/** The packaged emoji data set (emojibase-data) under /emoji-data, as the picker's data source. */
export function handleEmojiData(ctx: RequestContext, subPath: string): void {
  if (ctx.method !== 'GET' && ctx.method !== 'HEAD') {
    sendJson(ctx.res, 405, { error: 'Method not allowed' });
    return;
  }
  const file = subPath.endsWith('.json') ? fileBelow(emojiRoot, subPath) : null;
  if (!file) {
    sendJson(ctx.res, 404, { error: 'No such emoji data file' });
    return;
  }
  sendFile(ctx, file, 'public, max-age=86400');
}
