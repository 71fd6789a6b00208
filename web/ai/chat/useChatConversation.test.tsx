import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { CHAT_MESSAGES_KEY } from './chatHistory';
import { useChatConversation } from './useChatConversation';
import { buildFragment, buildSnippet } from '@/testSupport/snippetFixtures';

const auth = vi.hoisted(() => ({
  getUser: vi.fn(),
  getSession: vi.fn(),
}));
vi.mock('@/store/backendClient', () => ({ backendClient: { auth } }));
const toast = vi.hoisted(() => vi.fn());
vi.mock('@/kit/useToast', () => ({ toast }));

const encoder = new TextEncoder();

/** A response body the test writes into piece by piece. */
function controlledStream() {
  let controller!: ReadableStreamDefaultController<Uint8Array>;
  const body = new ReadableStream<Uint8Array>({ start: (c) => void (controller = c) });
  return {
    body,
    piece: (content: string) =>
      controller.enqueue(
        encoder.encode(`data: ${JSON.stringify({ choices: [{ delta: { content } }] })}\n\n`),
      ),
    end: () => controller.close(),
    // What the browser does to the body of an aborted request.
    abort: () => controller.error(new DOMException('The user aborted a request.', 'AbortError')),
  };
}

const snippet = buildSnippet({
  id: 's-1',
  title: 'Sorting',
  description: 'd',
  fragments: [
    buildFragment({
      id: 'f-1',
      snippetId: 's-1',
      title: 'sort.py',
      content: 'x'.repeat(1500),
      language: 'python',
    }),
  ],
});

const flush = () => act(async () => void (await new Promise((resolve) => setTimeout(resolve, 0))));

describe('useChatConversation', () => {
  let fetchMock: ReturnType<typeof vi.fn>;
  beforeEach(() => {
    auth.getUser.mockResolvedValue({ data: { user: { id: 'u1' } } });
    auth.getSession.mockResolvedValue({ data: { session: { access_token: 'tok' } } });
    fetchMock = vi.fn();
    vi.stubGlobal('fetch', fetchMock);
    vi.spyOn(console, 'log').mockImplementation(() => {});
    vi.spyOn(console, 'error').mockImplementation(() => {});
  });
  afterEach(() => {
    vi.unstubAllGlobals();
    vi.restoreAllMocks();
    toast.mockReset();
    localStorage.clear();
  });

  function streamingAnswer() {
    const stream = controlledStream();
    fetchMock.mockImplementation((_url: string, init: RequestInit) => {
      init.signal?.addEventListener('abort', stream.abort);
      return Promise.resolve(
        new Response(stream.body, { headers: { 'content-type': 'text/event-stream' } }),
      );
    });
    return stream;
  }

  it('sends exactly its headers and the conversation with cut context, then streams the answer in', async () => {
    const stream = streamingAnswer();
    const { result } = renderHook(() => useChatConversation(true, [snippet]));
    await act(async () => void result.current.send('  Why?  '));
    await flush();
    const [url, init] = fetchMock.mock.calls[0] as [string, RequestInit];
    expect(url).toMatch(/\/functions\/v1\/chat-with-snippets$/);
    expect(init.method).toBe('POST');
    expect(init.headers).toEqual({
      'Content-Type': 'application/json',
      Authorization: 'Bearer tok',
    });
    const body = JSON.parse(init.body as string);
    expect(body.messages).toEqual([{ role: 'user', content: 'Why?' }]);
    expect(body.snippetsContext[0].fragments[0].content).toHaveLength(1000);

    expect(result.current.isBusy).toBe(true);
    stream.piece('Be');
    await flush();
    stream.piece('cause');
    await flush();
    expect(result.current.messages.map((m) => m.content)).toEqual(['Why?', 'Because']);
    expect(JSON.parse(localStorage.getItem(CHAT_MESSAGES_KEY)!)[1].content).toBe('Because');
    stream.end();
    await flush();
    expect(result.current.isBusy).toBe(false);
    expect(result.current.streamingId).toBeNull();
  });

  it('stopping keeps the partial answer and shows no notice', async () => {
    const stream = streamingAnswer();
    const { result } = renderHook(() => useChatConversation(true, []));
    await act(async () => void result.current.send('Q'));
    await flush();
    stream.piece('Half');
    await flush();
    act(() => result.current.stop());
    await flush();
    expect(result.current.isBusy).toBe(false);
    expect(result.current.messages.map((m) => m.content)).toEqual(['Q', 'Half']);
    expect(toast).not.toHaveBeenCalled();
    expect(console.log).toHaveBeenCalledWith('AI request was aborted by the user.');
  });

  it('clearing while an answer streams drops the later pieces', async () => {
    const stream = streamingAnswer();
    const { result } = renderHook(() => useChatConversation(true, []));
    await act(async () => void result.current.send('Q'));
    await flush();
    stream.piece('a');
    await flush();
    act(() => result.current.clear());
    stream.piece('b');
    stream.end();
    await flush();
    expect(result.current.messages).toEqual([]);
    expect(localStorage.getItem(CHAT_MESSAGES_KEY)).toBeNull();
  });

  it('without a user keeps the question and says so', async () => {
    auth.getUser.mockResolvedValue({ data: { user: null } });
    const { result } = renderHook(() => useChatConversation(true, []));
    await act(async () => void result.current.send('Q'));
    await flush();
    expect(fetchMock).not.toHaveBeenCalled();
    expect(toast).toHaveBeenCalledWith({
      title: 'You must be logged in to use the AI assistant',
      variant: 'destructive',
    });
    expect(result.current.messages.map((m) => m.content)).toEqual(['Q']);
    expect(result.current.isBusy).toBe(false);
  });

  it.each([
    [
      'a failed status',
      () => Promise.resolve(new Response('{"error":"x"}', { status: 500 })),
      'Failed to connect to AI',
    ],
    [
      'a network failure',
      () => Promise.reject(new TypeError('Failed to fetch')),
      'Failed to fetch',
    ],
  ])('%s shows the failure notice', async (_case, answer, description) => {
    fetchMock.mockImplementation(answer);
    const { result } = renderHook(() => useChatConversation(true, []));
    await act(async () => void result.current.send('Q'));
    await flush();
    expect(toast).toHaveBeenCalledWith({
      title: 'Failed to get AI response',
      description,
      variant: 'destructive',
    });
    expect(result.current.messages).toHaveLength(1);
    expect(result.current.isBusy).toBe(false);
  });

  it('each opening replaces the conversation with the stored one', async () => {
    localStorage.setItem(
      CHAT_MESSAGES_KEY,
      JSON.stringify([
        { id: '1', role: 'user', content: 'old', timestamp: '2025-01-01T00:00:00.000Z' },
      ]),
    );
    const { result, rerender } = renderHook(({ open }) => useChatConversation(open, []), {
      initialProps: { open: false },
    });
    expect(result.current.messages).toEqual([]);
    rerender({ open: true });
    expect(result.current.messages[0]!.timestamp).toEqual(new Date('2025-01-01T00:00:00.000Z'));
  });
});
