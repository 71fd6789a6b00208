import { atom, useAtom, useAtomValue, useSetAtom } from 'jotai';
import { Plus, SquareCheckBig, Trash2, Undo2 } from 'lucide-react';
import {
  useCallback,
  useEffect,
  useMemo,
  useRef,
  useState,
  type KeyboardEvent,
  type MouseEvent,
} from 'react';
import {
  clearSnippetSelectionAtom,
  multiSelectModeAtom,
  selectedSnippetIdAtom,
  selectedSnippetIdsAtom,
  takeSnippetSelectionAtom,
  toggleSnippetSelectionAtom,
} from '@/data/atoms';
import { useFolders } from '@/data/useFolders';
import { useSnippets } from '@/data/useSnippets';
import { Button } from '@/kit/Button';
import { SidebarTrigger } from '@/kit/SidebarTrigger';
import { Toggle } from '@/kit/Toggle';
import { isMobileAtom } from '@/kit/useIsMobile';
import { mergeClassNames } from '@/kit/mergeClassNames';
import { BulkActionDialog } from './BulkActionDialog';
import { FolderLookupContext } from './folderLookup';
import { useLibraryAddress } from './libraryAddress';
import { SnippetListBody } from './SnippetListBody';
import type { SnippetListEntry } from './snippetSearch';
import { SnippetSearchField } from './SnippetSearchField';
import { useCreateSnippetHere } from './useCreateSnippetHere';
import { useSnippetListKeys } from './useSnippetListKeys';
import { useSnippetListSource } from './useSnippetListSource';

/** The middle pane: the snippets of the view the address names, searched, opened and selected. */
export function SnippetListPanel() {
  const address = useLibraryAddress();
  const isTrashView = address.view === 'trash';
  const library = useSnippets();
  const { list, isLoading, error } = useSnippetListSource(library, address);
  const { folders, isLoading: foldersLoading } = useFolders();
  const folderLookup = useMemo(
    () => ({
      byId: new Map(folders.map((folder) => [folder.id, folder])),
      isLoading: foldersLoading,
    }),
    [folders, foldersLoading],
  );
  const createSnippetHere = useCreateSnippetHere(library.createSnippet);

  // The search text lives in an atom of this panel's own, read by the field and the body only, so
  // a keystroke does not redraw the header, the dialog or the panel's live queries.
  const [searchTextAtom] = useState(() => atom(''));
  const shownEntries = useRef<readonly SnippetListEntry[]>([]);

  const [activeId, setActiveId] = useAtom(selectedSnippetIdAtom);
  const [isMultiSelectMode, setMultiSelectMode] = useAtom(multiSelectModeAtom);
  const [selectedIds, setSelectedIds] = useAtom(selectedSnippetIdsAtom);
  const toggleSelection = useSetAtom(toggleSnippetSelectionAtom);
  const clearSelection = useSetAtom(clearSnippetSelectionAtom);
  const takeSelection = useSetAtom(takeSnippetSelectionAtom);
  const isMobile = useAtomValue(isMobileAtom);
  const [confirmOpen, setConfirmOpen] = useState(false);
  // The number the dialog names: the selection's size when it opened.
  const [confirmCount, setConfirmCount] = useState(0);
  const searchField = useRef<HTMLInputElement>(null);
  const scrollArea = useRef<HTMLDivElement>(null);

  // A new mount, the trash coming or going, or another folder or tag starts an empty selection.
  useEffect(() => {
    clearSelection();
  }, [clearSelection, isTrashView, address.folderId, address.tagId]);

  useSnippetListKeys({
    searchField,
    hasSelection: () => selectedIds.size > 0,
    isMultiSelectMode: () => isMultiSelectMode,
    openConfirmation: () => openConfirmation(),
    selectAllShown: () =>
      setSelectedIds(new Set(shownEntries.current.map((entry) => entry.snippet.id))),
    leaveSelectionMode: () => {
      setMultiSelectMode(false);
      clearSelection();
    },
  });

  const onRowClick = useCallback(
    (id: string, event: MouseEvent | KeyboardEvent) => {
      if (event.ctrlKey || event.metaKey) {
        if (!isMultiSelectMode) setMultiSelectMode(true);
        toggleSelection(id);
      } else if (isMultiSelectMode) {
        toggleSelection(id);
      } else {
        setActiveId(id);
      }
    },
    [isMultiSelectMode, setActiveId, setMultiSelectMode, toggleSelection],
  );

  const openConfirmation = () => {
    setConfirmCount(selectedIds.size);
    setConfirmOpen(true);
  };

  const confirmBulkAction = () => {
    const ids = takeSelection();
    for (const id of ids) {
      if (isTrashView) library.deleteSnippet.mutate(id);
      else library.moveToTrash.mutate(id);
    }
    setConfirmOpen(false);
  };

  const restoreSelected = () => {
    for (const id of takeSelection()) library.restoreFromTrash.mutate(id);
  };

  return (
    <FolderLookupContext.Provider value={folderLookup}>
      <section className="flex h-full flex-col border-r" data-testid="snippet-list-panel">
        <div className="flex items-center gap-2 border-b p-2">
          <SidebarTrigger />
          <SnippetSearchField textAtom={searchTextAtom} ref={searchField} />
          {!isMobile && (
            <Toggle
              size="sm"
              aria-label="Toggle multi-select mode"
              pressed={isMultiSelectMode}
              onPressedChange={(pressed) => {
                setMultiSelectMode(pressed);
                if (!pressed) clearSelection();
              }}
            >
              <SquareCheckBig className={mergeClassNames(isMultiSelectMode && 'text-primary')} />
            </Toggle>
          )}
          {!isTrashView && (
            <Button
              variant="ghost"
              size="icon"
              className="h-9 w-9 shrink-0"
              aria-label="New snippet"
              onClick={createSnippetHere}
            >
              <Plus />
            </Button>
          )}
        </div>
        {isTrashView && (
          <div className="flex flex-col gap-2 border-b p-2">
            <Button
              variant="outline"
              className="w-full"
              disabled={selectedIds.size === 0}
              onClick={restoreSelected}
            >
              <Undo2 />
              Restore Selected
            </Button>
            <Button
              variant="destructive"
              className="w-full"
              disabled={selectedIds.size === 0}
              onClick={openConfirmation}
            >
              <Trash2 />
              Delete Selected
            </Button>
          </div>
        )}
        <div
          ref={scrollArea}
          className={mergeClassNames(
            'snippet-scrollbar min-h-0 flex-1 overflow-y-auto',
            isMobile && 'pb-32',
          )}
        >
          <SnippetListBody
            textAtom={searchTextAtom}
            list={list}
            isLoading={isLoading}
            error={error}
            address={address}
            scrollElement={scrollArea}
            shownEntriesRef={shownEntries}
            activeId={activeId}
            selectedIds={selectedIds}
            isMultiSelectMode={isMultiSelectMode}
            onRowClick={onRowClick}
          />
        </div>
        <BulkActionDialog
          open={confirmOpen}
          onOpenChange={setConfirmOpen}
          isTrashView={isTrashView}
          count={confirmCount}
          onConfirm={confirmBulkAction}
        />
      </section>
    </FolderLookupContext.Provider>
  );
}
