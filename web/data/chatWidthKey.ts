/** Where the chat panel keeps its width: a choice of the device, so forgetting an account keeps it. */
export const CHAT_WIDTH_KEY = 'ai-chat-width';
