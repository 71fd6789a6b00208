import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  CHAT_MESSAGES_KEY,
  clearChatHistory,
  loadChatHistory,
  parseChatHistory,
  saveChatHistory,
  type ChatMessage,
} from './chatHistory';

const question: ChatMessage = {
  id: '1700000000000',
  role: 'user',
  content: 'How do I sort?',
  timestamp: new Date('2025-01-31T09:05:07.123Z'),
};
const answer: ChatMessage = {
  ...question,
  id: '1700000000001',
  role: 'assistant',
  content: 'Like **this**',
};

describe('chat history', () => {
  afterEach(() => {
    localStorage.clear();
    vi.restoreAllMocks();
  });

  it('comes back from storage as it was written, timestamps as dates', () => {
    saveChatHistory([question, answer]);
    expect(JSON.parse(localStorage.getItem(CHAT_MESSAGES_KEY)!)[0].timestamp).toBe(
      '2025-01-31T09:05:07.123Z',
    );
    const loaded = loadChatHistory();
    expect(loaded).toEqual([question, answer]);
    expect(loaded![0]!.timestamp).toBeInstanceOf(Date);
  });

  it.each([
    ['absent', null],
    ['broken JSON', '[{"id":"1",'],
    ['not a list', '{"id":"1"}'],
    ['a list holding null', '[null]'],
    ['an unknown role', JSON.stringify([{ ...question, role: 'system' }])],
    ['content that is not text', JSON.stringify([{ ...question, content: 5 }])],
    ['a timestamp that is no date', JSON.stringify([{ ...question, timestamp: 'yesterday' }])],
    [
      'a missing id',
      JSON.stringify([{ role: 'user', content: 'x', timestamp: question.timestamp }]),
    ],
  ])('reads %s as no stored conversation', (_case, text) => {
    expect(parseChatHistory(text)).toBeNull();
  });

  it('reads an empty list as an empty conversation', () => {
    expect(parseChatHistory('[]')).toEqual([]);
  });

  it('reports a write the storage refuses instead of throwing', () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new DOMException('full', 'QuotaExceededError');
    });
    expect(saveChatHistory([question])).toBe(false);
  });

  it('clearing removes the stored key', () => {
    saveChatHistory([question]);
    clearChatHistory();
    expect(localStorage.getItem(CHAT_MESSAGES_KEY)).toBeNull();
    expect(loadChatHistory()).toBeNull();
  });
});
