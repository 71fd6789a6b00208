import { useCallback, useEffect, useRef, useState } from 'react';
import type { Snippet } from '@/data/snippetTypes';
import { toast } from '@/kit/useToast';
import { backendClient } from '@/store/backendClient';
import { toChatSnippetContext } from './chatContext';
import {
  clearChatHistory,
  loadChatHistory,
  saveChatHistory,
  type ChatMessage,
} from './chatHistory';
import { ChatConnectionError, readChatStream } from './readChatStream';
import { sendChatRequest } from './sendChatRequest';

function isAbort(error: unknown): boolean {
  return error instanceof DOMException && error.name === 'AbortError';
}

function failureMessage(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

/**
 * The conversation of the chat panel: the stored copy is read each time the panel opens and
 * written back after every change; one question is answered at a time.
 */
export function useChatConversation(open: boolean, contextSnippets: readonly Snippet[]) {
  const [messages, setMessages] = useState<ChatMessage[]>([]);
  const [isBusy, setIsBusy] = useState(false);
  const [streamingId, setStreamingId] = useState<string | null>(null);
  const abortRef = useRef<AbortController | null>(null);
  const messagesRef = useRef(messages);
  const storageWarned = useRef(false);

  useEffect(() => {
    if (!open) return;
    const stored = loadChatHistory();
    // eslint-disable-next-line react-hooks/set-state-in-effect -- the stored copy wins on every opening
    if (stored) setMessages(stored);
  }, [open]);

  useEffect(() => {
    messagesRef.current = messages;
    if (messages.length === 0) return;
    if (saveChatHistory(messages) || storageWarned.current) return;
    // Said once: the conversation goes on, but a reload would not bring this part of it back.
    storageWarned.current = true;
    toast({
      title: 'Chat history not saved',
      description:
        'The browser storage refused the conversation; it is kept until the page closes.',
      variant: 'destructive',
    });
  }, [messages]);

  const send = useCallback(
    async (input: string) => {
      const question = input.trim();
      if (!question || abortRef.current) return false;
      const before = messagesRef.current;
      const userEntry: ChatMessage = {
        id: Date.now().toString(),
        role: 'user',
        content: question,
        timestamp: new Date(),
      };
      setMessages((current) => [...current, userEntry]);
      setIsBusy(true);
      const controller = new AbortController();
      abortRef.current = controller;

      try {
        const {
          data: { user },
        } = await backendClient.auth.getUser();
        if (!user) {
          toast({
            title: 'You must be logged in to use the AI assistant',
            variant: 'destructive',
          });
          return true;
        }
        const {
          data: { session },
        } = await backendClient.auth.getSession();
        const response = await sendChatRequest(
          {
            messages: [...before, userEntry].map(({ role, content }) => ({ role, content })),
            snippetsContext: contextSnippets.map(toChatSnippetContext),
          },
          session?.access_token,
          controller.signal,
        );
        if (!response.ok || !response.body) {
          console.error('[AIChat] Failed response status:', response.status, response.statusText);
          throw new ChatConnectionError('Failed to connect to AI');
        }
        const answerId = (Date.now() + 1).toString();
        setMessages((current) => [
          ...current,
          { id: answerId, role: 'assistant', content: '', timestamp: new Date() },
        ]);
        setStreamingId(answerId);
        await readChatStream(response.body, response.headers.get('content-type'), (answer) =>
          setMessages((current) =>
            current.map((entry) => (entry.id === answerId ? { ...entry, content: answer } : entry)),
          ),
        );
      } catch (error) {
        if (isAbort(error)) {
          console.log('AI request was aborted by the user.');
        } else {
          console.error('Error in chat:', error);
          toast({
            title: 'Failed to get AI response',
            description: failureMessage(error),
            variant: 'destructive',
          });
        }
      } finally {
        // A stopped run has handed the panel over already; a newer question may be running.
        if (abortRef.current === controller) {
          abortRef.current = null;
          setIsBusy(false);
          setStreamingId(null);
        }
      }
      return true;
    },
    [contextSnippets],
  );

  const stop = useCallback(() => {
    abortRef.current?.abort();
    abortRef.current = null;
    setIsBusy(false);
    setStreamingId(null);
  }, []);

  const clear = useCallback(() => {
    setMessages([]);
    clearChatHistory();
  }, []);

  return { messages, isBusy, streamingId, send, stop, clear };
}
