import { useState } from 'react';
import { useNavigate } from 'react-router';

export interface SidebarDeleteOptions {
  /** The folder or tag the library shows now, if any. */
  shownId: string | undefined;
  deleteEntry: (id: string) => void;
  commonSidebarClick: () => void;
}

/**
 * The confirmation flow a sidebar entry goes through before it is deleted. Deleting the entry
 * the library shows returns to the whole library, since its list would otherwise be empty.
 */
export function useSidebarDelete({
  shownId,
  deleteEntry,
  commonSidebarClick,
}: SidebarDeleteOptions) {
  const navigate = useNavigate();
  const [pendingDelete, setPendingDelete] = useState<string | null>(null);

  const closeDialog = () => setPendingDelete(null);

  const confirmDelete = () => {
    const id = pendingDelete;
    closeDialog();
    if (!id) return;
    deleteEntry(id);
    if (shownId === id) {
      void navigate('/app');
      commonSidebarClick();
    }
  };

  return {
    dialogOpen: pendingDelete !== null,
    requestDelete: setPendingDelete,
    closeDialog,
    confirmDelete,
  };
}
