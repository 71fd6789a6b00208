import { ArrowLeft, Camera, FileDown, FileText, Share2, Star, Trash2 } from 'lucide-react';
import { useAtom, useAtomValue } from 'jotai';
import { useEffect, useRef, useState, type KeyboardEvent } from 'react';
import { selectedFragmentIdAtom } from '@/data/atoms';
import type { Snippet } from '@/data/snippetTypes';
import { AIMetadataButton } from '@/ai/AIMetadataButton';
import { CodeScreenshotDialog } from '@/export/CodeScreenshotDialog';
import { ExportPdfDialog } from '@/export/ExportPdfDialog';
import { ShareDialog } from '@/export/ShareDialog';
import { Dialog, DialogContent } from '@/kit/Dialog';
import { mergeClassNames } from '@/kit/mergeClassNames';
import { SidebarTrigger } from '@/kit/SidebarTrigger';
import type { MetadataUpdate } from '@/data/metadataUpdate';
import { SnippetContextDialog } from './SnippetContextDialog';
import { titleFocusRequestAtom } from './titleFocusAtom';
import { TooltipButton } from '@/kit/TooltipButton';

export interface SnippetHeaderProps {
  snippet: Snippet;
  title: string;
  setTitle: (title: string) => void;
  handleTitleBlur: () => void;
  onDeleteClick: () => void;
  onToggleFavorite: () => void;
  onToggleSharing: () => void;
  showBackButton?: boolean;
  onBack?: () => void;
  readOnly?: boolean;
  showSidebarTrigger?: boolean;
  onContextChange: (text: string) => void;
  onUpdateMetadata: (update: MetadataUpdate) => Promise<void>;
}

const ACTION = 'text-muted-foreground hover:text-foreground [&_svg]:size-[18px]';

/** The bar over the open snippet: its title and its actions. It writes nothing itself. */
export function SnippetHeader({
  snippet,
  title,
  setTitle,
  handleTitleBlur,
  onDeleteClick,
  onToggleFavorite,
  onToggleSharing,
  showBackButton = false,
  onBack,
  readOnly = false,
  showSidebarTrigger = false,
  onContextChange,
  onUpdateMetadata,
}: SnippetHeaderProps) {
  const [contextOpen, setContextOpen] = useState(false);
  const [shareOpen, setShareOpen] = useState(false);
  const [pictureOpen, setPictureOpen] = useState(false);
  const [pdfOpen, setPdfOpen] = useState(false);
  const selectedFragmentId = useAtomValue(selectedFragmentIdAtom);
  // The picture shows the selected fragment, or the first when none is selected.
  const pictureFragment = selectedFragmentId
    ? snippet.fragments.find((fragment) => fragment.id === selectedFragmentId)
    : snippet.fragments[0];

  // The star answers at once and follows the stored flag whenever that or the snippet changes.
  const storedFavorite = `${snippet.id}:${snippet.isFavorite}`;
  const [followedFavorite, setFollowedFavorite] = useState(storedFavorite);
  const [favorite, setFavorite] = useState(snippet.isFavorite);
  if (followedFavorite !== storedFavorite) {
    setFollowedFavorite(storedFavorite);
    setFavorite(snippet.isFavorite);
  }

  const titleInput = useRef<HTMLInputElement>(null);
  const [titleFocusRequest, setTitleFocusRequest] = useAtom(titleFocusRequestAtom);
  useEffect(() => {
    if (titleFocusRequest !== snippet.id) return;
    setTitleFocusRequest(null);
    if (readOnly) return;
    titleInput.current?.focus();
    titleInput.current?.select();
  }, [titleFocusRequest, snippet.id, readOnly, setTitleFocusRequest]);

  const leaveOnKey = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === 'Enter' || event.key === 'Escape') event.currentTarget.blur();
  };

  return (
    <header className="flex min-h-[73px] flex-wrap items-center gap-2 border-b px-4 py-2">
      <div className="flex min-w-0 flex-1 items-center gap-2">
        {showBackButton && (
          <TooltipButton
            variant="ghost"
            size="icon"
            tooltip="Go back"
            aria-label="Go back"
            onClick={onBack}
          >
            <ArrowLeft />
          </TooltipButton>
        )}
        {showSidebarTrigger && <SidebarTrigger />}
        <input
          ref={titleInput}
          aria-label="Snippet title"
          className="min-w-0 flex-1 truncate bg-transparent text-xl font-semibold outline-none placeholder:text-muted-foreground"
          placeholder="Untitled Snippet"
          value={title}
          readOnly={readOnly}
          onChange={(event) => !readOnly && setTitle(event.target.value)}
          onBlur={handleTitleBlur}
          onKeyDown={leaveOnKey}
        />
      </div>
      <div className="flex flex-wrap items-center gap-1">
        <AIMetadataButton
          snippet={snippet}
          readOnly={readOnly}
          onUpdateMetadata={onUpdateMetadata}
          className={ACTION}
        />
        <TooltipButton
          variant="ghost"
          size="icon"
          className={ACTION}
          tooltip="Add context information"
          aria-label="Add context information"
          onClick={() => setContextOpen(true)}
        >
          <FileText />
        </TooltipButton>
        <TooltipButton
          variant="ghost"
          size="icon"
          className={ACTION}
          tooltip={favorite ? 'Remove from favorites' : 'Add to favorites'}
          aria-label={favorite ? 'Remove from favorites' : 'Add to favorites'}
          aria-pressed={favorite}
          disabled={readOnly}
          onClick={() => {
            setFavorite(!favorite);
            onToggleFavorite();
          }}
        >
          <Star className={mergeClassNames(favorite && 'fill-primary text-primary')} />
        </TooltipButton>
        {!readOnly && (
          <>
            <TooltipButton
              variant="ghost"
              size="icon"
              className={ACTION}
              tooltip="Create code screenshot"
              aria-label="Create code screenshot"
              disabled={!pictureFragment}
              onClick={() => setPictureOpen(true)}
            >
              <Camera />
            </TooltipButton>
            <TooltipButton
              variant="ghost"
              size="icon"
              className={ACTION}
              tooltip="Export as PDF"
              aria-label="Export as PDF"
              disabled={snippet.fragments.length === 0}
              onClick={() => setPdfOpen(true)}
            >
              <FileDown />
            </TooltipButton>
            <TooltipButton
              variant="ghost"
              size="icon"
              className={mergeClassNames(ACTION, '[&_svg]:size-5')}
              tooltip="Share snippet"
              aria-label="Share snippet"
              onClick={() => setShareOpen(true)}
            >
              <Share2 />
            </TooltipButton>
            <TooltipButton
              variant="ghost"
              size="icon"
              className="text-destructive hover:text-destructive [&_svg]:size-5"
              tooltip="Move to trash"
              aria-label="Move to trash"
              onClick={onDeleteClick}
            >
              <Trash2 />
            </TooltipButton>
          </>
        )}
      </div>
      <Dialog open={contextOpen} onOpenChange={setContextOpen}>
        <DialogContent className="max-h-[80vh] max-w-[calc(100%-2rem)] sm:max-w-[600px]">
          <SnippetContextDialog
            context={snippet.context ?? ''}
            onContextChange={onContextChange}
            onSave={() => setContextOpen(false)}
            readOnly={readOnly}
          />
        </DialogContent>
      </Dialog>
      <ShareDialog
        snippet={snippet}
        isOpen={shareOpen}
        onOpenChange={setShareOpen}
        onToggleSharing={onToggleSharing}
      />
      <CodeScreenshotDialog
        open={pictureOpen}
        onOpenChange={setPictureOpen}
        fragment={pictureFragment}
        snippet={snippet}
      />
      <ExportPdfDialog open={pdfOpen} onOpenChange={setPdfOpen} snippet={snippet} />
    </header>
  );
}
