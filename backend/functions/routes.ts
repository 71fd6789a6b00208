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
import { chatAnswer, streamPieces, type ChatContextSnippet, type ChatMessage } from './chatModel';
import { generateCode, type CodeRequest } from './codeModel';
import { generateMetadata, type MetadataRequest } from './metadataModel';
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

function text(value: unknown, fallback: string): string {
  return typeof value === 'string' && value !== '' ? value : fallback;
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
    sendJson(ctx.res, 405, { error: 'Method not allowed' });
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
    if (error instanceof FunctionError) sendJson(ctx.res, error.status, { error: error.message });
    else if (error instanceof InvalidJsonError)
      sendJson(ctx.res, 400, { error: `Invalid JSON body: ${error.message}` });
    else if (error instanceof BodyTooLargeError) sendJson(ctx.res, 413, { error: error.message });
    else throw error;
  }
}

async function metadata(ctx: RequestContext, userId: string, deps: FunctionDeps): Promise<void> {
  const body = await objectBody(ctx);
  if (!Array.isArray(body.fragments))
    throw new FunctionError(400, 'fragments must be a list of fragments');
  if (body.fragments.length === 0) throw new FunctionError(400, 'No fragments provided');
  const answer = generateMetadata(body as unknown as MetadataRequest);
  const size = JSON.stringify(body.fragments).length;
  recordUsage(
    deps.rows,
    userId,
    text(body.provider, 'openai'),
    text(body.model, 'gpt-4o-mini'),
    size,
  );
  sendJson(ctx.res, 200, { ...answer, model: LOCAL_MODEL });
}

async function code(ctx: RequestContext, userId: string, deps: FunctionDeps): Promise<void> {
  const body = await objectBody(ctx);
  if (typeof body.prompt !== 'string' || body.prompt.trim() === '')
    throw new FunctionError(400, 'Prompt is required');
  if (body.fragments !== undefined && !Array.isArray(body.fragments))
    throw new FunctionError(400, 'fragments must be a list');
  const answer = generateCode(body as unknown as CodeRequest);
  recordUsage(
    deps.rows,
    userId,
    text(body.provider, 'fireworks'),
    text(body.model, LOCAL_MODEL),
    body.prompt.length,
  );
  sendJson(ctx.res, 200, answer);
}

function readMessages(value: unknown): ChatMessage[] {
  if (!Array.isArray(value) || value.length === 0)
    throw new FunctionError(400, 'messages must be a non-empty list');
  return value.map((message) => {
    const item = message as Record<string, unknown> | null;
    if (
      !item ||
      typeof item.content !== 'string' ||
      (item.role !== 'user' && item.role !== 'assistant')
    ) {
      throw new FunctionError(
        400,
        'each message needs a role ("user" or "assistant") and a text content',
      );
    }
    return { role: item.role, content: item.content };
  });
}

async function chat(ctx: RequestContext, userId: string, deps: FunctionDeps): Promise<void> {
  const body = await objectBody(ctx);
  const messages = readMessages(body.messages);
  const snippets = Array.isArray(body.snippetsContext)
    ? (body.snippetsContext as ChatContextSnippet[])
    : [];
  const answer = chatAnswer(messages, snippets);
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
