import { backendConfig } from '@/store/buildSettings';
import type { ChatSnippetContext } from './chatContext';
import type { ChatRole } from './chatHistory';

export interface ChatRequest {
  messages: { role: ChatRole; content: string }[];
  snippetsContext: ChatSnippetContext[];
}

export const CHAT_FUNCTION_PATH = '/functions/v1/chat-with-snippets';

/** Posts the conversation to the chat function; the answer is read from the response's body. */
export function sendChatRequest(
  request: ChatRequest,
  accessToken: string | undefined,
  signal: AbortSignal,
): Promise<Response> {
  return fetch(`${backendConfig.supabaseUrl}${CHAT_FUNCTION_PATH}`, {
    method: 'POST',
    headers: {
      'Content-Type': 'application/json',
      Authorization: `Bearer ${accessToken ?? ''}`,
    },
    body: JSON.stringify(request),
    signal,
  });
}
