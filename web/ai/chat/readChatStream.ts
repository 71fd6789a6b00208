/** A failure of the chat request that the user sees as the notice's description. */
export class ChatConnectionError extends Error {}

const EVENT_SEPARATOR = '\n\n';
const DATA_PREFIX = 'data: ';
const DONE_PAYLOAD = '[DONE]';

/** The text a streamed completion event carries, or '' when it carries none. */
function eventText(payload: string): string {
  const parsed: unknown = JSON.parse(payload);
  const content = (parsed as { choices?: { delta?: { content?: unknown } }[] } | null)?.choices?.[0]
    ?.delta?.content;
  return typeof content === 'string' ? content : '';
}

/**
 * Reads a chat answer to its end and reports the whole answer so far after every change. An
 * event stream is cut into events at blank lines ("\n\n" only); a "[DONE]" event ends the reading
 * at once. Any other content type is taken as plain text, chunk by chunk.
 */
export async function readChatStream(
  body: ReadableStream<Uint8Array>,
  contentType: string | null,
  onAnswer: (answerSoFar: string) => void,
): Promise<void> {
  const reader = body.getReader();
  const decoder = new TextDecoder('utf-8');
  const isEventStream = (contentType ?? '').includes('text/event-stream');
  let answer = '';
  let buffer = '';

  const append = (text: string) => {
    if (!text) return;
    answer += text;
    onAnswer(answer);
  };

  try {
    for (;;) {
      const { done, value } = await reader.read();
      if (done) return;
      // Streaming mode keeps a character split across chunks until its last byte arrives.
      const text = decoder.decode(value, { stream: true });
      if (!isEventStream) {
        append(text);
        continue;
      }
      buffer += text;
      let end = buffer.indexOf(EVENT_SEPARATOR);
      while (end !== -1) {
        const event = buffer.slice(0, end).trim();
        buffer = buffer.slice(end + EVENT_SEPARATOR.length);
        end = buffer.indexOf(EVENT_SEPARATOR);
        if (!event.startsWith(DATA_PREFIX)) continue;
        const payload = event.slice(DATA_PREFIX.length);
        if (payload === DONE_PAYLOAD) {
          await reader.cancel();
          return;
        }
        try {
          append(eventText(payload));
        } catch (error) {
          console.error('Error parsing SSE chunk', error);
        }
      }
    }
  } finally {
    reader.releaseLock();
  }
}
