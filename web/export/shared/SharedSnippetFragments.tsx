import { Copy } from 'lucide-react';
import { useState } from 'react';
import type { Fragment } from '@/data/snippetTypes';
import { Button } from '@/kit/Button';
import { Card } from '@/kit/Card';
import { notify } from '@/kit/notify';
import { Tabs, TabsContent, TabsList, TabsTrigger } from '@/kit/Tabs';
import { CodeEditor } from '@/editor/CodeEditor';

export function SharedSnippetFragments({ fragments }: { fragments: Fragment[] }) {
  const [shownId, setShownId] = useState(fragments[0]?.id ?? '');
  const shown = fragments.find((fragment) => fragment.id === shownId);

  const copyShown = async () => {
    try {
      await navigator.clipboard.writeText(shown?.content ?? '');
      notify.success('Fragment code copied to clipboard');
    } catch (error) {
      console.error('Failed to copy: ', error);
      notify.error('Failed to copy code');
    }
  };

  if (fragments.length === 0) return null;
  return (
    <Card className="overflow-hidden">
      <Tabs value={shownId} onValueChange={setShownId}>
        <div className="flex items-center gap-2 border-b p-2">
          <TabsList className="h-auto flex-1 flex-wrap justify-start">
            {fragments.map((fragment) => (
              <TabsTrigger key={fragment.id} value={fragment.id} className="min-w-8">
                {fragment.title ?? ''}
              </TabsTrigger>
            ))}
          </TabsList>
          <Button variant="ghost" size="icon" onClick={copyShown} aria-label="Copy code">
            <Copy />
          </Button>
        </div>
        {fragments.map((fragment) => (
          <TabsContent key={fragment.id} value={fragment.id} className="mt-0">
            <CodeEditor
              language={fragment.language}
              value={fragment.content ?? ''}
              readOnly
              hideExpand
            />
          </TabsContent>
        ))}
      </Tabs>
    </Card>
  );
}
