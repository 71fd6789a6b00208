import { DeleteSnippetDialog } from './DeleteSnippetDialog';
import { DescriptionTagsSection } from './DescriptionTagsSection';
import { EmptyFragmentsState } from './EmptyFragmentsState';
import { FragmentTabs } from './FragmentTabs';
import { SnippetHeader } from './SnippetHeader';
import { TrashBanner } from './TrashBanner';
import { usePendingEditsReplay } from './usePendingEditsReplay';
import { useSnippetDetail } from './useSnippetDetail';

interface SnippetDetailViewProps {
  showBackButton?: boolean;
  onBack?: () => void;
  showSidebarTrigger?: boolean;
}

function PaneMessage({ text }: { text: string }) {
  return (
    <div
      className="flex h-full items-center justify-center p-4 text-center text-muted-foreground"
      data-testid="snippet-detail"
    >
      {text}
    </div>
  );
}

/** The workspace of the open snippet; in the trash it is read-only. */
export function SnippetDetailView(props: SnippetDetailViewProps) {
  // Edits an earlier page left unsaved are written before the snippet is read.
  const replayed = usePendingEditsReplay();
  if (!replayed) return <PaneMessage text="Loading snippet..." />;
  return <OpenSnippet {...props} />;
}

function OpenSnippet({
  showBackButton = false,
  onBack,
  showSidebarTrigger = false,
}: SnippetDetailViewProps) {
  const detail = useSnippetDetail();
  const { record, readOnly } = detail;

  if (detail.isLoading) return <PaneMessage text="Loading snippet..." />;
  if (!record) return <PaneMessage text="Select a snippet to view or create a new one" />;

  return (
    <section className="flex h-full min-w-0 flex-col" data-testid="snippet-detail">
      <DeleteSnippetDialog
        open={detail.confirmOpen}
        onOpenChange={detail.setConfirmOpen}
        inTrash={readOnly}
        title={record.title ?? ''}
        onConfirm={detail.confirmDelete}
      />
      {readOnly && <TrashBanner onRestore={detail.restore} onDelete={detail.onDeleteClick} />}
      <SnippetHeader
        snippet={record}
        title={detail.title}
        setTitle={detail.setTitle}
        handleTitleBlur={detail.handleTitleBlur}
        onDeleteClick={detail.onDeleteClick}
        onToggleFavorite={detail.onToggleFavorite}
        onToggleSharing={detail.onToggleSharing}
        showBackButton={showBackButton}
        onBack={onBack}
        showSidebarTrigger={showSidebarTrigger}
        readOnly={readOnly}
        onContextChange={detail.onContextChange}
        onUpdateMetadata={detail.handleUpdatedMetadata}
      />
      <DescriptionTagsSection
        description={detail.description}
        setDescription={detail.setDescription}
        handleDescriptionBlur={detail.handleDescriptionBlur}
        tags={record.tags}
        onTagsChange={detail.onTagsChange}
        readOnly={readOnly}
        folderId={record.folderId}
        onFolderChange={detail.onFolderChange}
      />
      <div className="snippet-scrollbar min-h-0 flex-1 overflow-auto">
        {record.fragments.length > 0 ? (
          <FragmentTabs
            fragments={record.fragments}
            activeFragmentId={detail.selectedFragmentId}
            setActiveFragmentId={detail.setActiveFragmentId}
            handleAddFragment={detail.handleAddFragment}
            handleUpdateFragmentTitle={detail.handleUpdateFragmentTitle}
            editingTitleId={detail.editingTitleId}
            setEditingTitleId={detail.setEditingTitleId}
            handleUpdateFragmentContent={detail.handleUpdateFragmentContent}
            handleUpdateFragmentLanguage={detail.handleUpdateFragmentLanguage}
            handleDeleteFragment={detail.handleDeleteFragment}
            handleReorderFragments={detail.handleReorderFragments}
            snippetId={record.id}
            readOnly={readOnly}
          />
        ) : (
          <EmptyFragmentsState onAddFragment={detail.handleAddFragment} disabled={readOnly} />
        )}
      </div>
    </section>
  );
}
