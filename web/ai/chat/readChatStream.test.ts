import { describe, expect, it, vi } from 'vitest';
import { readChatStream } from './readChatStream';

const encoder = new TextEncoder();
const EVENT_STREAM = 'text/event-stream; charset=utf-8';

function event(content: string): string {
  return `data: ${JSON.stringify({ choices: [{ index: 0, delta: { content } }] })}\n\n`;
}

/** A body made of exactly these byte chunks; it notes whether it was cancelled. */
function streamOf(chunks: Uint8Array[]) {
  const state = { cancelled: false, pulled: 0 };
  const stream = new ReadableStream<Uint8Array>({
    pull(controller) {
      const next = chunks[state.pulled++];
      if (next) controller.enqueue(next);
      else controller.close();
    },
    cancel() {
      state.cancelled = true;
    },
  });
  return { stream, state };
}

/** Cuts the text's bytes at the given byte offsets. */
function cutBytes(text: string, offsets: number[]): Uint8Array[] {
  const bytes = encoder.encode(text);
  const edges = [0, ...offsets, bytes.length];
  return edges.slice(1).map((edge, index) => bytes.slice(edges[index], edge));
}

async function read(chunks: Uint8Array[], contentType: string | null = EVENT_STREAM) {
  const answers: string[] = [];
  const { stream, state } = streamOf(chunks);
  await readChatStream(stream, contentType, (answer) => answers.push(answer));
  return { answers, final: answers.at(-1) ?? '', state };
}

const twoEvents = event('Grüße ') + event('日本');
const euroAt =
  encoder.encode(event('a')).length +
  encoder.encode('data: {"choices":[{"index":0,"delta":{"content":"').length;

describe('readChatStream', () => {
  it.each([
    { name: 'one chunk per event', chunks: [event('Hi'), event(' there')], answer: 'Hi there' },
    {
      name: 'an event split across chunks',
      chunks: cutBytes(twoEvents, [10, 40]),
      answer: 'Grüße 日本',
    },
    {
      name: 'the two line feeds split across chunks',
      chunks: [event('a').slice(0, -1), '\n' + event('b')],
      answer: 'ab',
    },
    {
      name: 'a character split across chunks',
      // The euro sign's three bytes arrive one per chunk.
      chunks: cutBytes(event('a') + event('€'), [euroAt + 1, euroAt + 2]),
      answer: 'a€',
    },
    {
      name: 'every byte its own chunk',
      chunks: cutBytes(
        twoEvents,
        Array.from({ length: encoder.encode(twoEvents).length - 1 }, (_, i) => i + 1),
      ),
      answer: 'Grüße 日本',
    },
    {
      name: 'events separated by CRLF pairs are not recognised',
      chunks: [event('a'), 'data: {"choices":[{"delta":{"content":"b"}}]}\r\n\r\n', event('c')],
      // The CRLF event and the one after it read as one event whose JSON is broken.
      answer: 'a',
    },
    {
      name: 'invalid JSON is skipped and the answer goes on',
      chunks: [event('a'), 'data: {not json\n\n', event('b')],
      answer: 'ab',
    },
    {
      name: 'events without "data: " are ignored',
      chunks: ['data:{"choices":[{"delta":{"content":"x"}}]}\n\n', ': a comment\n\n', event('ok')],
      answer: 'ok',
    },
    {
      name: 'empty and missing content add nothing',
      chunks: [event(''), 'data: {"choices":[]}\n\n', 'data: null\n\n', event('z')],
      answer: 'z',
    },
    {
      name: 'text after the last separator is dropped',
      chunks: [event('kept'), event('lost').slice(0, -2)],
      answer: 'kept',
    },
    {
      name: 'white space around an event is trimmed',
      chunks: ['\n  ' + event('t').trimEnd() + '  \n\n'],
      answer: 't',
    },
  ])('$name', async ({ chunks, answer }) => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const bytes = chunks.map((chunk) =>
      typeof chunk === 'string' ? encoder.encode(chunk) : chunk,
    );
    expect((await read(bytes)).final).toBe(answer);
  });

  it('logs an unparsable event', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    await read([encoder.encode('data: {broken\n\n')]);
    expect(error).toHaveBeenCalledWith('Error parsing SSE chunk', expect.any(SyntaxError));
  });

  it('stops at "[DONE]", cancels the stream and never reads what follows', async () => {
    const { final, state } = await read([
      encoder.encode(event('Hi') + 'data: [DONE]\n\n' + event('never')),
      encoder.encode(event('never either')),
    ]);
    expect(final).toBe('Hi');
    expect(state.cancelled).toBe(true);
    expect(state.pulled).toBeLessThan(2);
  });

  it('reports the whole answer so far after every change', async () => {
    const { answers } = await read(
      [event('a'), event('b') + event('c')].map((t) => encoder.encode(t)),
    );
    expect(answers).toEqual(['a', 'ab', 'abc']);
  });

  it.each([['text/plain; charset=utf-8'], [null]])(
    'takes a %s answer chunk by chunk as received',
    async (contentType) => {
      const { answers } = await read(cutBytes('data: x\n\n€ **bold**', [3, 10, 11]), contentType);
      // The euro sign waits for its last byte; a chunk that adds nothing is not reported.
      expect(answers).toEqual(['dat', 'data: x\n\n', 'data: x\n\n€ **bold**']);
    },
  );
});
