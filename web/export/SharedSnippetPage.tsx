import Markdown from 'react-markdown';
import { Link, useParams } from 'react-router';
import { Button } from '@/kit/Button';
import { PublicFooter } from '@/shell/publicChrome/PublicFooter';
import { PublicNavBar } from '@/shell/publicChrome/PublicNavBar';
import { SharedSnippetFragments } from './shared/SharedSnippetFragments';
import { useSharedSnippet } from './shared/useSharedSnippet';

/** The public page of a shared snippet: readable by anyone with the link, no session needed. */
export function SharedSnippetPage() {
  const { snippetId } = useParams();
  const state = useSharedSnippet(snippetId);

  if (state.status === 'loading') {
    return (
      <div className="flex h-screen items-center justify-center text-muted-foreground">
        Loading snippet...
      </div>
    );
  }

  if (state.status === 'failed') {
    return (
      <div className="flex h-screen flex-col items-center justify-center gap-4 text-center">
        <p className="text-destructive">{state.message}</p>
        <Button variant="outline" asChild>
          <Link to="/auth">Return to home</Link>
        </Button>
      </div>
    );
  }

  const { snippet } = state;
  return (
    <div className="flex min-h-screen flex-col">
      <PublicNavBar />
      <main className="mx-auto w-full max-w-4xl flex-1 space-y-6 px-4 pb-16 pt-24">
        <h1 className="text-3xl font-bold">{snippet.title}</h1>
        {snippet.description && (
          <article className="prose max-w-none dark:prose-invert">
            <Markdown>{snippet.description}</Markdown>
          </article>
        )}
        <SharedSnippetFragments key={snippet.id} fragments={snippet.fragments} />
        <section className="flex flex-col items-center gap-4 pt-8 text-center">
          <p className="max-w-2xl text-lg text-muted-foreground">
            Join developers at some of the world&apos;s best companies already using Tavrin to
            organize their code with the power of AI
          </p>
          <Button size="lg" asChild>
            <Link to="/auth?mode=register">Join for free</Link>
          </Button>
        </section>
      </main>
      <PublicFooter />
    </div>
  );
}
