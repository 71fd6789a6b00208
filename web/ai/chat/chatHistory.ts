export type ChatRole = 'user' | 'assistant';

/** One entry of the conversation. */
export interface ChatMessage {
  /** Milliseconds since 1970 as decimal text. */
  id: string;
  role: ChatRole;
  content: string;
  timestamp: Date;
}

export const CHAT_MESSAGES_KEY = 'ai-chat-messages';

function isStoredMessage(value: unknown): value is Record<keyof ChatMessage, unknown> {
  if (typeof value !== 'object' || value === null) return false;
  const entry = value as Record<string, unknown>;
  return (
    typeof entry.id === 'string' &&
    (entry.role === 'user' || entry.role === 'assistant') &&
    typeof entry.content === 'string' &&
    typeof entry.timestamp === 'string' &&
    !Number.isNaN(new Date(entry.timestamp).getTime())
  );
}

/**
 * The conversation stored as JSON text, its timestamps dates again; null when the text is absent
 * or is not a conversation (broken JSON, not a list, or an entry of the wrong shape).
 */
export function parseChatHistory(text: string | null): ChatMessage[] | null {
  if (text === null) return null;
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    return null;
  }
  if (!Array.isArray(parsed) || !parsed.every(isStoredMessage)) return null;
  return parsed.map((entry) => ({
    id: entry.id as string,
    role: entry.role as ChatRole,
    content: entry.content as string,
    timestamp: new Date(entry.timestamp as string),
  }));
}

export function loadChatHistory(): ChatMessage[] | null {
  try {
    return parseChatHistory(localStorage.getItem(CHAT_MESSAGES_KEY));
  } catch (error) {
    console.error('Error loading chat history:', error);
    return null;
  }
}

/** Writes the whole conversation; false when the storage refused it (full, or switched off). */
export function saveChatHistory(messages: readonly ChatMessage[]): boolean {
  try {
    localStorage.setItem(CHAT_MESSAGES_KEY, JSON.stringify(messages));
    return true;
  } catch (error) {
    console.error('Error saving chat history:', error);
    return false;
  }
}

export function clearChatHistory(): void {
  try {
    localStorage.removeItem(CHAT_MESSAGES_KEY);
  } catch (error) {
    console.error('Error clearing chat history:', error);
  }
}
