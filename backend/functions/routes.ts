import type { SessionService } from '../auth/sessions';
import type { UserStore } from '../auth/userStore';
import {
  BodyTooLargeError,
  InvalidJsonError,
  sendJson,
  type RequestContext,
} from '../http/context';
import { bearerToken, refuseApiKey } from '../http/gateway';
import { verifyJwt } from '../auth/jwt';
import { modelCatalogue } from '../rpc/modelCatalogue';
import type { RowStore } from '../store/rowStore';
import { chatAnswer, streamPieces } from './chatModel';
import { generateCode } from './codeModel';
import { generateMetadata } from './metadataModel';
import { readChatRequest, readCodeRequest, readMetadataRequest } from './requestRecords';
import { RequestShapeError } from './requestShape';
import { recordUsage } from './usage';

export interface FunctionDeps {
  sessions: SessionService;
  users: UserStore;
  rows: RowStore;
  secret: Buffer;
  anonKey: string;
  /** Pause between streamed chat pieces, in ms. */
  chatPieceDelayMs: number;
}

const LOCAL_MODEL = 'tavrin-local-stand-in';

class FunctionError extends Error {
  constructor(
    readonly status: number,
    message: string,
  ) {
    super(message);
  }
}

function chatDefault(): { provider: string; model: string } {
  const model =
    modelCatalogue().find((row) => row.is_chat_generation_default) ?? modelCatalogue()[0]!;
  return { provider: model.provider, model: model.model_id };
}

async function objectBody(ctx: RequestContext): Promise<Record<string, unknown>> {
  const body = await ctx.readJson();
  if (!body || typeof body !== 'object' || Array.isArray(body))
    throw new FunctionError(400, 'Request body must be a JSON object');
  return body as Record<string, unknown>;
}

function text(value: string | null, fallback: string): string {
  return value ? value : fallback;
}

/** The functions' error body: the page shows `message`, other callers read `error`. */
function sendError(ctx: RequestContext, status: number, message: string): void {
  sendJson(ctx.res, status, { error: message, message });
}

export async function handleFunction(
  ctx: RequestContext,
  name: string,
  deps: FunctionDeps,
): Promise<void> {
  // The gateway lets a call through with a valid key or with a valid token (the chat sends only the token).
  const apiKey = ctx.header('apikey');
  if (apiKey !== undefined && apiKey !== deps.anonKey) {
    refuseApiKey(ctx);
    return;
  }
  const token = bearerToken(ctx);
  if (token === null) {
    sendJson(ctx.res, 401, { code: 401, message: 'Missing authorization header' });
    return;
  }
  if (token !== deps.anonKey && !verifyJwt(token, deps.secret).ok) {
    sendJson(ctx.res, 401, { code: 401, message: 'Invalid JWT' });
    return;
  }
  if (
    !['generate-metadata', 'generate-code', 'chat-with-snippets', 'delete-auth-account'].includes(
      name,
    )
  ) {
    sendJson(ctx.res, 404, { code: 'NOT_FOUND', message: 'Requested function was not found' });
    return;
  }
  if (ctx.method !== 'POST') {
    sendError(ctx, 405, 'Method not allowed');
    return;
  }
  try {
    // Like the hosted functions, each one asks the sign-in service who the token belongs to.
    const access = deps.sessions.checkAccess(ctx.header('authorization'));
    if (!access.ok) throw new FunctionError(401, 'Unauthorized');
    const userId = access.user.id;
    switch (name) {
      case 'generate-metadata':
        return await metadata(ctx, userId, deps);
      case 'generate-code':
        return await code(ctx, userId, deps);
      case 'chat-with-snippets':
        return await chat(ctx, userId, deps);
      default:
        deps.users.delete(userId);
        sendJson(ctx.res, 200, { success: true, message: 'Authentication account deleted' });
    }
  } catch (error) {
    if (error instanceof FunctionError) sendError(ctx, error.status, error.message);
    else if (error instanceof RequestShapeError) sendError(ctx, 400, error.message);
    else if (error instanceof InvalidJsonError)
      sendError(ctx, 400, `Invalid JSON body: ${error.message}`);
    else if (error instanceof BodyTooLargeError) sendError(ctx, 413, error.message);
    else throw error;
  }
}

async function metadata(ctx: RequestContext, userId: string, deps: FunctionDeps): Promise<void> {
  const request = readMetadataRequest(await objectBody(ctx));
  const answer = generateMetadata(request);
  const size = JSON.stringify(request.fragments).length;
  recordUsage(
    deps.rows,
    userId,
    text(request.provider, 'openai'),
    text(request.model, 'gpt-4o-mini'),
    size,
  );
  sendJson(ctx.res, 200, { ...answer, model: LOCAL_MODEL });
}

async function code(ctx: RequestContext, userId: string, deps: FunctionDeps): Promise<void> {
  const request = readCodeRequest(await objectBody(ctx));
  const answer = generateCode(request);
  recordUsage(
    deps.rows,
    userId,
    text(request.provider, 'fireworks'),
    text(request.model, LOCAL_MODEL),
    request.prompt.length,
  );
  sendJson(ctx.res, 200, answer);
}

async function chat(ctx: RequestContext, userId: string, deps: FunctionDeps): Promise<void> {
  const { messages, snippetsContext } = readChatRequest(await objectBody(ctx));
  const answer = chatAnswer(messages, snippetsContext);
  const { provider, model } = chatDefault();
  recordUsage(deps.rows, userId, provider, model, JSON.stringify(messages).length + answer.length);

  const id = `chatcmpl-local-${Date.now().toString(36)}`;
  const created = Math.floor(Date.now() / 1000);
  const chunk = (delta: Record<string, string>, finish: string | null) =>
    `data: ${JSON.stringify({
      id,
      object: 'chat.completion.chunk',
      created,
      model: LOCAL_MODEL,
      choices: [{ index: 0, delta, finish_reason: finish }],
    })}\n\n`;

  ctx.res.writeHead(200, {
    'Content-Type': 'text/event-stream; charset=utf-8',
    'Cache-Control': 'no-cache',
    Connection: 'keep-alive',
  });
  let closed = false;
  ctx.res.on('close', () => (closed = true));
  ctx.res.write(chunk({ role: 'assistant', content: '' }, null));
  for (const piece of streamPieces(answer)) {
    if (closed) return;
    ctx.res.write(chunk({ content: piece }, null));
    if (deps.chatPieceDelayMs > 0)
      await new Promise((resolve) => setTimeout(resolve, deps.chatPieceDelayMs));
  }
  if (closed) return;
  ctx.res.write(chunk({}, 'stop'));
  ctx.res.end('data: [DONE]\n\n');
}
