import { useAtomValue } from 'jotai';
import { Loader2, Wand2 } from 'lucide-react';
import { lowercaseTagsAtom, tagDelimiterAtom } from '@/data/atoms';
import type { Snippet } from '@/data/snippetTypes';
import { useFolders } from '@/data/useFolders';
import { useTags } from '@/data/useTags';
import type { ButtonProps } from '@/kit/Button';
import type { MetadataUpdate } from '@/data/metadataUpdate';
import { TooltipButton } from '@/kit/TooltipButton';
import { useMetadataGeneration } from './metadata/useMetadataGeneration';
import { useProviderModels } from './useProviderModels';

interface AIMetadataButtonProps {
  snippet: Snippet;
  readOnly: boolean;
  onUpdateMetadata: (update: MetadataUpdate) => Promise<void>;
  className?: ButtonProps['className'];
}

/** The header's wand: fills in the snippet's metadata with AI, and cancels a run in progress. */
export function AIMetadataButton({
  snippet,
  readOnly,
  onUpdateMetadata,
  className,
}: AIMetadataButtonProps) {
  const { folders } = useFolders();
  const { tags } = useTags();
  const lowercaseTags = useAtomValue(lowercaseTagsAtom);
  const tagDelimiter = useAtomValue(tagDelimiterAtom);
  const { defaultMetadataModel } = useProviderModels();
  const { inProgress, press } = useMetadataGeneration();
  const tooltip = inProgress ? 'Click to cancel' : 'Auto-generate metadata';

  return (
    <TooltipButton
      variant="ghost"
      size="icon"
      className={className}
      tooltip={tooltip}
      aria-label={tooltip}
      aria-busy={inProgress}
      disabled={readOnly || (!inProgress && snippet.fragments.length === 0)}
      onClick={() =>
        press({
          snippet,
          folders,
          tags,
          lowercaseTags,
          tagDelimiter,
          model: defaultMetadataModel,
          readOnly,
          onUpdateMetadata,
        })
      }
    >
      {inProgress ? <Loader2 className="animate-spin" /> : <Wand2 />}
    </TooltipButton>
  );
}
