import { Folder as FolderIcon } from 'lucide-react';
import { useState, type KeyboardEvent } from 'react';
import { useFolders, type Folder } from '@/data/useFolders';
import { Button } from '@/kit/Button';
import { CommandEmpty, CommandItem } from '@/kit/Command';
import { Popover, PopoverTrigger } from '@/kit/Popover';
import { findByPickerName } from './pickerSearch';
import { PickerSearchPanel } from './PickerSearchPanel';

interface FolderPickerProps {
  selectedFolderId: string | null;
  onFolderChange: (folderId: string | null) => void;
  disabled?: boolean;
}

const NO_FOLDER = '\u0000no-folder';

function FolderMark({ folder }: { folder: Folder | undefined }) {
  return folder?.icon ? (
    <span className="text-base leading-none">{folder.icon}</span>
  ) : (
    <FolderIcon className="h-4 w-4" />
  );
}

/** Chooses the snippet's folder; creates a folder when none has the typed name. */
export function FolderPicker({
  selectedFolderId,
  onFolderChange,
  disabled = false,
}: FolderPickerProps) {
  const { folders, createFolder } = useFolders();
  const [open, setOpen] = useState(false);
  const [search, setSearch] = useState('');
  const chosen = folders.find((folder) => folder.id === selectedFolderId);
  const trimmed = search.trim();
  const existing = findByPickerName(folders, trimmed);

  const choose = (folderId: string | null) => {
    onFolderChange(folderId);
    setOpen(false);
    setSearch('');
  };

  const createOrChoose = () => {
    if (!trimmed) return;
    if (existing) {
      choose(existing.id);
      return;
    }
    createFolder.mutate({ name: trimmed });
    setSearch('');
  };

  // With a name typed, Enter creates or chooses by name; with none it picks the highlighted row.
  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key !== 'Enter' || !trimmed) return;
    event.preventDefault();
    createOrChoose();
  };

  return (
    <Popover open={open} onOpenChange={setOpen}>
      <PopoverTrigger asChild>
        <Button variant="outline" size="sm" className="h-7 max-w-full text-xs" disabled={disabled}>
          <FolderMark folder={chosen} />
          <span className="truncate">{chosen ? chosen.name : 'Select Folder'}</span>
        </Button>
      </PopoverTrigger>
      <PickerSearchPanel
        placeholder="Select a folder or create one"
        search={search}
        onSearchChange={setSearch}
        onKeyDown={onKeyDown}
        createLabel={trimmed && !existing ? `Create "${search}"` : null}
        onCreate={createOrChoose}
      >
        <CommandItem value={NO_FOLDER} keywords={['No folder']} onSelect={() => choose(null)}>
          No folder
        </CommandItem>
        <CommandEmpty>No folders found.</CommandEmpty>
        {folders.map((folder) => (
          <CommandItem
            key={folder.id}
            value={folder.id}
            keywords={[folder.name ?? '']}
            onSelect={() => choose(folder.id)}
            className="flex items-center gap-2"
          >
            <FolderMark folder={folder} />
            <span className="truncate">{folder.name}</span>
          </CommandItem>
        ))}
      </PickerSearchPanel>
    </Popover>
  );
}
