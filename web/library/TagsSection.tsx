import { memo, useDeferredValue, useState } from 'react';
import { useNavigate } from 'react-router';
import { useTags, type Tag } from '@/data/useTags';
import { SidebarGroup, SidebarGroupContent, SidebarMenu } from '@/kit/SidebarParts';
import { tagPath, useLibraryAddress } from './libraryAddress';
import { SidebarDeleteDialog } from './SidebarDeleteDialog';
import { SidebarEntry } from './SidebarEntry';
import { SidebarSectionHeader } from './SidebarSectionHeader';
import { useSidebarDelete } from './useSidebarDelete';

const NEW_ROW = Symbol('new tag');
/** The colour a new tag starts with: Purple. */
const NEW_TAG_COLOR = 'bg-violet-200';

export interface TagsSectionProps {
  commonSidebarClick: () => void;
}

/** The tags with their palette colours; created, renamed and recoloured in place. */
export function TagsSection({ commonSidebarClick }: TagsSectionProps) {
  // Every entry carries its tooltips and picker: drawing them all when the tags arrive
  // together (an import's start, a first sync) held the page for tens of milliseconds, so a
  // change of the tags is drawn in the background, in slices, a moment after it comes.
  const tagData = useDeferredValue(useTags());
  return <TagsSectionView tagData={tagData} commonSidebarClick={commonSidebarClick} />;
}

interface TagsSectionViewProps extends TagsSectionProps {
  tagData: ReturnType<typeof useTags>;
}

const TagsSectionView = memo(function TagsSectionView({
  tagData,
  commonSidebarClick,
}: TagsSectionViewProps) {
  const navigate = useNavigate();
  const { tagId: shownTagId } = useLibraryAddress();
  const { tags, isLoading, createTag, updateTag, deleteTag } = tagData;
  const [editing, setEditing] = useState<string | typeof NEW_ROW | null>(null);
  const [newText, setNewText] = useState('');
  const [renameText, setRenameText] = useState('');
  const [newColor, setNewColor] = useState<string | null>(null);
  // Each opening of the new row mounts a fresh field, also when the row was open already.
  const [newRowKey, setNewRowKey] = useState(0);

  const submitNew = (text: string) => {
    const name = text.trim();
    if (name) createTag.mutate({ name, color: newColor ?? NEW_TAG_COLOR });
    setEditing(null);
    setNewText('');
    setNewColor(null);
  };

  const submitRename = (tag: Tag, text: string) => {
    const name = text.trim();
    if (name && name !== tag.name) {
      updateTag.mutate({ id: tag.id, name, color: tag.color ?? '' });
    }
    setEditing(null);
    setRenameText('');
  };

  const { dialogOpen, requestDelete, closeDialog, confirmDelete } = useSidebarDelete({
    shownId: shownTagId,
    deleteEntry: (id) => deleteTag.mutate(id),
    commonSidebarClick,
  });

  const newRowOpen = editing === NEW_ROW;

  return (
    <SidebarGroup>
      <SidebarSectionHeader
        label="Tags"
        createTitle="Create new tag"
        onCreate={() => {
          setNewText('');
          setNewColor(NEW_TAG_COLOR);
          setNewRowKey((key) => key + 1);
          setEditing(NEW_ROW);
        }}
      />
      <SidebarGroupContent>
        {isLoading ? (
          <p className="px-2 text-xs text-muted-foreground">Loading...</p>
        ) : tags.length === 0 && editing === null ? (
          <p className="px-2 text-xs text-muted-foreground">No tags</p>
        ) : (
          <SidebarMenu>
            {newRowOpen && (
              <SidebarEntry
                key={`new-${newRowKey}`}
                id="new-tag"
                name=""
                color={newColor ?? NEW_TAG_COLOR}
                onColorChange={setNewColor}
                isEditing
                editValue={newText}
                onEditChange={setNewText}
                onEditSubmit={submitNew}
              />
            )}
            {tags.map((tag) => (
              <SidebarEntry
                key={tag.id}
                id={tag.id}
                name={tag.name ?? ''}
                color={tag.color}
                isActive={shownTagId === tag.id}
                onClick={() => {
                  void navigate(tagPath(tag.id));
                  commonSidebarClick();
                }}
                onDoubleClick={() => {
                  setEditing(tag.id);
                  setRenameText(tag.name ?? '');
                }}
                onDelete={requestDelete}
                onColorChange={(color) =>
                  updateTag.mutate({ id: tag.id, name: tag.name ?? '', color })
                }
                isEditing={editing === tag.id}
                editValue={renameText}
                onEditChange={setRenameText}
                onEditSubmit={(text) => submitRename(tag, text)}
              />
            ))}
          </SidebarMenu>
        )}
      </SidebarGroupContent>
      <SidebarDeleteDialog
        open={dialogOpen}
        title="Delete tag"
        description="Are you sure you want to delete this tag? This action cannot be undone. Any snippets with this tag will have the tag removed."
        onCancel={closeDialog}
        onConfirm={confirmDelete}
      />
    </SidebarGroup>
  );
});
