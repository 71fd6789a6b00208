import { useAtomValue } from 'jotai';
import { ChevronRight, Trash2, X } from 'lucide-react';
import { useMemo, useRef, useState, type TransitionEvent } from 'react';
import { selectedSnippetIdAtom, selectedSnippetIdsAtom } from '@/data/atoms';
import { hasFragmentContent } from '@/data/fragmentContent';
import { useMainSnippetList, useSnippetById } from '@/data/snippetQueries';
import { useSnippetMutations } from '@/data/snippetMutations';
import type { Snippet } from '@/data/snippetTypes';
import { Button } from '@/kit/Button';
import { mergeClassNames } from '@/kit/mergeClassNames';
import { useIsMobile } from '@/kit/useIsMobile';
import { NOTICE_LIFT, useNoticeLift } from '@/kit/useNoticeLift';
import { useInternet } from '@/shell/connectivity/internetContext';
import { chatContextSnippets } from './chat/chatContext';
import { ChatContextBar } from './chat/ChatContextBar';
import { ChatConversationView } from './chat/ChatConversationView';
import { ChatInputBar } from './chat/ChatInputBar';
import type { CodeBlockHandlers } from './chat/ChatMarkdown';
import { useChatConversation } from './chat/useChatConversation';
import { useChatPanelWidth } from './chat/useChatPanelWidth';
import { useCodeBlockActions } from './chat/useCodeBlockActions';

interface AIChatProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
}

const NO_SNIPPETS: Snippet[] = [];

/** The chat panel: stays mounted while closed (moved out of view), so nothing is lost. */
export function AIChat({ open, onOpenChange }: AIChatProps) {
  const isMobile = useIsMobile();
  const { isOnline } = useInternet();
  const close = () => onOpenChange(false);
  const { width, startResize, resetWidth } = useChatPanelWidth(close);

  const snippets = useMainSnippetList().data ?? NO_SNIPPETS;
  const selectedIds = useAtomValue(selectedSnippetIdsAtom);
  const openId = useAtomValue(selectedSnippetIdAtom) ?? '';
  const openSnippet = useSnippetById(openId).data;
  const context = useMemo(
    () => chatContextSnippets(snippets, selectedIds, openId),
    [snippets, selectedIds, openId],
  );

  const { messages, isBusy, streamingId, send, stop, clear } = useChatConversation(open, context);
  const [input, setInput] = useState('');
  // The content leaves the page once the panel has slid out, so nothing of a closed panel can be
  // found or clicked; the conversation and the input live here and are kept.
  const [contentShown, setContentShown] = useState(open);
  if (open && !contentShown) setContentShown(true);
  const handleTransitionEnd = (event: TransitionEvent) => {
    if (event.target === event.currentTarget && !open) setContentShown(false);
  };
  // Notices stand above the input bar of an open chat.
  const footer = useRef<HTMLElement>(null);
  useNoticeLift(NOTICE_LIFT.chat, footer, open && contentShown);
  const mutations = useSnippetMutations();
  const { saveAsSnippet, addToOpenSnippet } = useCodeBlockActions(
    mutations,
    openId ? openSnippet : null,
  );
  const handlers = useMemo<CodeBlockHandlers>(
    () => ({
      onSave: saveAsSnippet,
      onAddToSnippet: addToOpenSnippet,
      selectedSnippetTitle: (openId && openSnippet?.title) || undefined,
    }),
    [saveAsSnippet, addToOpenSnippet, openId, openSnippet?.title],
  );

  return (
    <aside
      data-testid="ai-chat"
      data-state={open ? 'open' : 'closed'}
      aria-label="AI Assistant"
      aria-hidden={!open}
      inert={!open}
      style={isMobile ? undefined : { width }}
      onDoubleClick={isMobile ? undefined : resetWidth}
      onTransitionEnd={handleTransitionEnd}
      className={mergeClassNames(
        'fixed z-50 flex flex-col border-border bg-background text-foreground transition-transform duration-300 ease-in-out',
        // A closed panel waits just off the right edge, where its shadow would still show.
        open && 'shadow-2xl',
        isMobile ? 'inset-0' : 'inset-y-0 right-0 border-l',
        open ? 'translate-x-0 translate-y-0' : isMobile ? 'translate-y-full' : 'translate-x-full',
      )}
    >
      {/* A closed panel has nothing to resize. */}
      {!isMobile && open && (
        <div
          role="separator"
          aria-orientation="vertical"
          aria-label="Resize the chat"
          data-testid="ai-chat-resize"
          onMouseDown={startResize}
          className="absolute inset-y-0 left-0 z-10 w-2 -translate-x-1/2 cursor-col-resize hover:bg-primary/20"
        />
      )}
      {contentShown && (
        <>
          <header className="flex items-center gap-2 border-b px-3 py-2">
            <Button
              variant="ghost"
              size="icon"
              className="h-8 w-8"
              onClick={close}
              aria-label="Close chat"
            >
              {isMobile ? <X /> : <ChevronRight />}
            </Button>
            <h2 className="flex-1 text-sm font-semibold">AI Assistant</h2>
            <Button
              variant="ghost"
              size="icon"
              className="h-8 w-8"
              onClick={clear}
              aria-label="Clear chat"
            >
              <Trash2 />
            </Button>
          </header>
          <ChatConversationView
            messages={messages}
            isBusy={isBusy}
            streamingId={streamingId}
            hasContext={context.length > 0}
            handlers={handlers}
          />
          <footer ref={footer} className="flex flex-col gap-2 border-t p-3">
            <ChatContextBar snippets={context} />
            <ChatInputBar
              input={input}
              onInputChange={setInput}
              isBusy={isBusy}
              isOnline={isOnline}
              contextReady={hasFragmentContent(snippets)}
              onSend={send}
              onStop={stop}
            />
          </footer>
        </>
      )}
    </aside>
  );
}
