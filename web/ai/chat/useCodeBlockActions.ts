import { useCallback } from 'react';
import type { Snippet } from '@/data/snippetTypes';
import type { SnippetMutations } from '@/data/snippetMutations';
import { toast } from '@/kit/useToast';

/** "Jan 31, 2025, 09:05" in the user's locale: names what a chat code block became. */
export function chatSaveDate(now = new Date()): string {
  return now.toLocaleString(undefined, {
    month: 'short',
    day: 'numeric',
    year: 'numeric',
    hour: '2-digit',
    minute: '2-digit',
  });
}

function fragmentTitle(title: string | undefined, language: string, date: string): string {
  return title || `${language} from AI Chat ${date}`;
}

type Mutations = Pick<SnippetMutations, 'createSnippet' | 'updateFragment' | 'createFragment'>;

/** What a chat code block's buttons do: save it as a new snippet, or add it to the open one. */
export function useCodeBlockActions(mutations: Mutations, openSnippet: Snippet | null) {
  const { createSnippet, updateFragment, createFragment } = mutations;

  const saveAsSnippet = useCallback(
    (code: string, languageWord: string, title?: string) => {
      try {
        const language = languageWord || 'plaintext';
        const date = chatSaveDate();
        createSnippet.mutate(
          {
            title: title || `Snippet from AI Chat ${date}`,
            description: 'Code snippet generated from AI chat',
            tags: [],
          },
          {
            onSuccess: (created) => {
              const first = created?.fragments?.[0];
              if (!created?.id || !first?.id) return;
              updateFragment.mutate(
                {
                  id: first.id,
                  snippetId: created.id,
                  content: code,
                  language,
                  title: fragmentTitle(title, language, date),
                },
                { onSuccess: () => toast({ title: 'Code saved as new snippet!' }) },
              );
            },
          },
        );
      } catch (error) {
        console.error('Error saving code block:', error);
        toast({ title: 'Failed to save code block', variant: 'destructive' });
      }
    },
    [createSnippet, updateFragment],
  );

  const addToOpenSnippet = useCallback(
    (code: string, languageWord: string, title?: string) => {
      if (!openSnippet) {
        toast({ title: 'Please select a snippet first', variant: 'destructive' });
        return;
      }
      try {
        const language = languageWord || 'plaintext';
        createFragment.mutate(
          {
            snippetId: openSnippet.id,
            title: fragmentTitle(title, language, chatSaveDate()),
            content: code,
            language,
          },
          {
            onSuccess: () =>
              toast({
                title: 'Code added to current snippet!',
                description: `Added to ${openSnippet.title ?? ''}`,
              }),
          },
        );
      } catch (error) {
        console.error('Error adding code to snippet:', error);
        toast({ title: 'Failed to add code to snippet', variant: 'destructive' });
      }
    },
    [createFragment, openSnippet],
  );

  return { saveAsSnippet, addToOpenSnippet };
}
