import { memo, useDeferredValue, useState } from 'react';
import { useNavigate } from 'react-router';
import { useFolders, type Folder } from '@/data/useFolders';
import { SidebarGroup, SidebarGroupContent, SidebarMenu } from '@/kit/SidebarParts';
import { FolderIconPicker } from './FolderIconPicker';
import { folderPath, useLibraryAddress } from './libraryAddress';
import { SidebarDeleteDialog } from './SidebarDeleteDialog';
import { SidebarEntry } from './SidebarEntry';
import { SidebarSectionHeader } from './SidebarSectionHeader';
import { useSidebarDelete } from './useSidebarDelete';

const NEW_ROW = Symbol('new folder');

export interface FoldersSectionProps {
  commonSidebarClick: () => void;
}

/** The folders, each with its emoji; created and renamed in place, deleted after a confirmation. */
export function FoldersSection({ commonSidebarClick }: FoldersSectionProps) {
  // Every entry carries its tooltips and picker: drawing them all when the folders arrive
  // together (an import's start, a first sync) held the page for tens of milliseconds, so a
  // change of the folders is drawn in the background, in slices, a moment after it comes.
  const folderData = useDeferredValue(useFolders());
  return <FoldersSectionView folderData={folderData} commonSidebarClick={commonSidebarClick} />;
}

interface FoldersSectionViewProps extends FoldersSectionProps {
  folderData: ReturnType<typeof useFolders>;
}

const FoldersSectionView = memo(function FoldersSectionView({
  folderData,
  commonSidebarClick,
}: FoldersSectionViewProps) {
  const navigate = useNavigate();
  const { folderId: shownFolderId } = useLibraryAddress();
  const { folders, isLoading, createFolder, updateFolder, deleteFolder } = folderData;
  const [editing, setEditing] = useState<string | typeof NEW_ROW | null>(null);
  const [editText, setEditText] = useState('');

  const endEdit = () => {
    setEditing(null);
    setEditText('');
  };

  const submit = (folder: Folder | null, text: string) => {
    const name = text.trim();
    if (name) {
      if (folder) {
        // The parent is passed along so that a rename never detaches the folder from it.
        updateFolder.mutate({
          id: folder.id,
          name,
          icon: folder.icon,
          parentId: folder.parent_id,
        });
      } else {
        createFolder.mutate({ name });
      }
    }
    endEdit();
  };

  const { dialogOpen, requestDelete, closeDialog, confirmDelete } = useSidebarDelete({
    shownId: shownFolderId,
    deleteEntry: (id) => deleteFolder.mutate(id),
    commonSidebarClick,
  });

  const newRowOpen = editing === NEW_ROW;

  return (
    <SidebarGroup>
      <SidebarSectionHeader
        label="Folders"
        createTitle="Create new folder"
        createDisabled={newRowOpen}
        onCreate={() => {
          setEditText('');
          setEditing(NEW_ROW);
        }}
      />
      <SidebarGroupContent>
        {isLoading ? (
          <p className="px-2 text-xs text-muted-foreground">Loading...</p>
        ) : folders.length === 0 && !newRowOpen ? (
          <p className="px-2 text-xs text-muted-foreground">No folders</p>
        ) : (
          <SidebarMenu>
            {newRowOpen && (
              <SidebarEntry
                id="new-folder"
                name=""
                isEditing
                editValue={editText}
                onEditChange={setEditText}
                onEditSubmit={(text) => submit(null, text)}
              />
            )}
            {folders.map((folder) => {
              const renaming = editing === folder.id;
              return (
                <SidebarEntry
                  key={folder.id}
                  id={folder.id}
                  name={folder.name ?? ''}
                  isActive={shownFolderId === folder.id}
                  icon={
                    <FolderIconPicker
                      currentIcon={folder.icon}
                      onSelect={(icon) => {
                        if (renaming) return;
                        updateFolder.mutate({
                          id: folder.id,
                          name: folder.name,
                          icon,
                          parentId: folder.parent_id,
                        });
                      }}
                    />
                  }
                  onClick={() => {
                    if (renaming) return;
                    void navigate(folderPath(folder.id));
                    commonSidebarClick();
                  }}
                  onDoubleClick={() => {
                    setEditing(folder.id);
                    setEditText(folder.name ?? '');
                  }}
                  onDelete={requestDelete}
                  isEditing={renaming}
                  editValue={editText}
                  onEditChange={setEditText}
                  onEditSubmit={(text) => submit(folder, text)}
                />
              );
            })}
          </SidebarMenu>
        )}
      </SidebarGroupContent>
      <SidebarDeleteDialog
        open={dialogOpen}
        title="Delete folder"
        description="Are you sure you want to delete this folder? This action cannot be undone. Any snippets assigned to this folder will be moved to uncategorized."
        onCancel={closeDialog}
        onConfirm={confirmDelete}
      />
    </SidebarGroup>
  );
});
