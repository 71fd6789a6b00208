import type { KeyboardEvent, ReactNode } from 'react';
import { Command, CommandInput, CommandList } from '@/kit/Command';
import { mergeClassNames } from '@/kit/mergeClassNames';
import { PopoverContent } from '@/kit/Popover';
import { PickerCreateRow } from './PickerCreateRow';
import { matchesPickerName } from './pickerSearch';

interface PickerSearchPanelProps {
  placeholder: string;
  search: string;
  onSearchChange: (search: string) => void;
  onKeyDown: (event: KeyboardEvent) => void;
  /** The create row's text; null leaves the row out. */
  createLabel: string | null;
  onCreate: () => void;
  listClassName?: string;
  /** The list's rows. */
  children: ReactNode;
}

/** A picker's popover: the search field, the row that creates what was typed, and the list. */
export function PickerSearchPanel({
  placeholder,
  search,
  onSearchChange,
  onKeyDown,
  createLabel,
  onCreate,
  listClassName,
  children,
}: PickerSearchPanelProps) {
  return (
    <PopoverContent className="w-80 p-0" align="start">
      <Command filter={matchesPickerName} onKeyDown={onKeyDown}>
        <CommandInput placeholder={placeholder} value={search} onValueChange={onSearchChange} />
        {createLabel !== null && <PickerCreateRow label={createLabel} onCreate={onCreate} />}
        <CommandList className={mergeClassNames('snippet-scrollbar', listClassName)}>
          {children}
        </CommandList>
      </Command>
    </PopoverContent>
  );
}
