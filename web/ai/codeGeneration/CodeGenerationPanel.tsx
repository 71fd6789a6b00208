import { useAtom, useAtomValue } from 'jotai';
import { CircleX, Sparkles, SquareCheck } from 'lucide-react';
import { multiSelectModeAtom, selectedSnippetIdsAtom } from '@/data/atoms';
import { hasFragmentContent } from '@/data/fragmentContent';
import { useSnippets } from '@/data/useSnippets';
import { Button } from '@/kit/Button';
import { isMobileAtom } from '@/kit/isMobileAtom';
import { Progress } from '@/kit/Progress';
import { Textarea } from '@/kit/Textarea';
import { useProviderModels } from '../useProviderModels';
import { ModelPicker } from './ModelPicker';
import { useCodeGenerationRun } from './useCodeGenerationRun';
import { useModelChoice } from './useModelChoice';

export interface CodeGenerationPanelProps {
  fragmentId: string;
  snippetId: string;
  language: string | null | undefined;
  show: boolean;
  onCodeGenerated: (code: string) => void;
}

const PROMPT_PLACEHOLDER =
  'Describe what code you want to generate. The existing fragments for this snippet will be used as context. You can also select additional snippets to use as context.';

/** Asks the AI for code and writes it into the fragment; hidden, it keeps its prompt and choices. */
export function CodeGenerationPanel({
  fragmentId,
  snippetId,
  language,
  show,
  onCodeGenerated,
}: CodeGenerationPanelProps) {
  const snippets = useSnippets();
  const { data: snippet, isLoading: snippetLoading } = snippets.getSnippetById(snippetId);
  // Selected snippets lend their fragments as context, and right after a start the list holds
  // them without their content for a moment.
  const contextLoading = !hasFragmentContent(snippets.snippets);
  const catalogue = useProviderModels();
  const choice = useModelChoice(catalogue);
  const isMobile = useAtomValue(isMobileAtom);
  const selectedCount = useAtomValue(selectedSnippetIdsAtom).size;
  const [multiSelectMode, setMultiSelectMode] = useAtom(multiSelectModeAtom);
  const run = useCodeGenerationRun({
    fragmentId,
    snippetId,
    language,
    snippet,
    snippets,
    provider: choice.provider,
    model: choice.model,
    onCodeGenerated,
  });

  if (!show) return null;

  return (
    <div
      className="flex flex-col gap-2 border-b bg-muted/30 p-2"
      data-testid="code-generation-panel"
    >
      <div className="flex flex-col gap-2 md:flex-row md:items-start">
        <Textarea
          aria-label="Code prompt"
          className="min-h-[80px] flex-1 resize-y"
          placeholder={PROMPT_PLACEHOLDER}
          value={run.prompt}
          disabled={run.running}
          onChange={(event) => run.setPrompt(event.target.value)}
        />
        {run.running ? (
          <div className="flex items-center gap-2 md:w-[22rem] md:pt-1">
            <Progress
              value={run.progress}
              className="h-2 flex-1"
              aria-label="Generation progress"
            />
            <span className="w-10 text-right text-xs tabular-nums text-muted-foreground">
              {Math.round(run.progress)}%
            </span>
            <Button
              type="button"
              variant="destructive"
              size="sm"
              className="h-7 text-xs"
              onClick={run.cancel}
            >
              <CircleX /> Cancel
            </Button>
          </div>
        ) : (
          <div className="flex flex-wrap items-center gap-2 md:w-[22rem]">
            <Button
              type="button"
              size="sm"
              className="h-8 text-xs"
              disabled={run.prompt.trim() === '' || snippetLoading || contextLoading}
              onClick={run.generate}
            >
              Generate <Sparkles />
            </Button>
            <ModelPicker
              catalogue={catalogue}
              provider={choice.provider}
              model={choice.model}
              onProviderChange={choice.chooseProvider}
              onModelChange={choice.chooseModel}
            />
            {!isMobile && (
              <Button
                type="button"
                size="sm"
                variant={multiSelectMode ? 'secondary' : 'outline'}
                className="h-8 text-xs"
                aria-pressed={multiSelectMode}
                onClick={() => setMultiSelectMode(!multiSelectMode)}
              >
                <SquareCheck />
                {multiSelectMode ? `${selectedCount} Selected` : 'Select Context'}
              </Button>
            )}
          </div>
        )}
      </div>
      {selectedCount > 0 && !isMobile && !run.running && (
        <p className="text-xs text-muted-foreground">
          Using {selectedCount} additional snippet{selectedCount > 1 ? 's' : ''} for context
        </p>
      )}
    </div>
  );
}
