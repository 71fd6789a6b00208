import './testSupport/jsdomShims';
import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import {
  AlertDialog,
  AlertDialogAction,
  AlertDialogCancel,
  AlertDialogContent,
  AlertDialogDescription,
  AlertDialogFooter,
  AlertDialogHeader,
  AlertDialogTitle,
  AlertDialogTrigger,
} from './AlertDialog';
import { Collapsible, CollapsibleContent, CollapsibleTrigger } from './Collapsible';
import {
  Command,
  CommandEmpty,
  CommandGroup,
  CommandInput,
  CommandItem,
  CommandList,
} from './Command';
import { Popover, PopoverContent, PopoverTrigger } from './Popover';
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from './Select';

describe('overlay and list pieces', () => {
  it('AlertDialog confirms through its action and has no close button', async () => {
    const user = userEvent.setup();
    const onDelete = vi.fn();
    render(
      <AlertDialog>
        <AlertDialogTrigger>Delete folder</AlertDialogTrigger>
        <AlertDialogContent>
          <AlertDialogHeader>
            <AlertDialogTitle>Delete folder?</AlertDialogTitle>
            <AlertDialogDescription>Snippets stay in the library.</AlertDialogDescription>
          </AlertDialogHeader>
          <AlertDialogFooter>
            <AlertDialogCancel>Cancel</AlertDialogCancel>
            <AlertDialogAction onClick={onDelete}>Delete</AlertDialogAction>
          </AlertDialogFooter>
        </AlertDialogContent>
      </AlertDialog>,
    );
    await user.click(screen.getByText('Delete folder'));
    expect(screen.getByRole('alertdialog', { name: 'Delete folder?' })).toBeInTheDocument();
    expect(screen.queryByRole('button', { name: 'Close' })).not.toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Cancel' })).toHaveClass('border-input');
    await user.click(screen.getByRole('button', { name: 'Delete' }));
    expect(onDelete).toHaveBeenCalledTimes(1);
    expect(screen.queryByRole('alertdialog')).not.toBeInTheDocument();
  });

  it('Select shows the chosen value with a check mark in the list', async () => {
    const user = userEvent.setup();
    const onValueChange = vi.fn();
    render(
      <Select defaultValue="editor" onValueChange={onValueChange}>
        <SelectTrigger aria-label="Select tab">
          <SelectValue placeholder="Select tab" />
        </SelectTrigger>
        <SelectContent>
          <SelectItem value="account">Account</SelectItem>
          <SelectItem value="editor">Editor</SelectItem>
          <SelectItem value="data">Data</SelectItem>
        </SelectContent>
      </Select>,
    );
    expect(screen.getByRole('combobox', { name: 'Select tab' })).toHaveTextContent('Editor');
    await user.click(screen.getByRole('combobox'));
    const chosen = screen.getByRole('option', { name: 'Editor' });
    expect(chosen.querySelector('svg')).not.toBeNull();
    await user.click(screen.getByRole('option', { name: 'Data' }));
    expect(onValueChange).toHaveBeenCalledWith('data');
  });

  it('Command filters its items and shows the empty row when nothing matches', async () => {
    const user = userEvent.setup();
    render(
      <Command>
        <CommandInput placeholder="Search folders..." />
        <CommandList>
          <CommandEmpty>No folder found.</CommandEmpty>
          <CommandGroup heading="Folders">
            <CommandItem>Shell tips</CommandItem>
            <CommandItem>Python</CommandItem>
          </CommandGroup>
        </CommandList>
      </Command>,
    );
    await user.type(screen.getByPlaceholderText('Search folders...'), 'pyth');
    expect(screen.getByText('Python')).toBeInTheDocument();
    expect(screen.queryByText('Shell tips')).not.toBeInTheDocument();
    await user.clear(screen.getByPlaceholderText('Search folders...'));
    await user.type(screen.getByPlaceholderText('Search folders...'), 'zzz');
    expect(screen.getByText('No folder found.')).toBeInTheDocument();
  });

  it('Popover and Collapsible open their regions', async () => {
    const user = userEvent.setup();
    render(
      <>
        <Popover>
          <PopoverTrigger>Pick emoji</PopoverTrigger>
          <PopoverContent>Emoji grid</PopoverContent>
        </Popover>
        <Collapsible>
          <CollapsibleTrigger>Folders</CollapsibleTrigger>
          <CollapsibleContent>Folder list</CollapsibleContent>
        </Collapsible>
      </>,
    );
    expect(screen.queryByText('Emoji grid')).not.toBeInTheDocument();
    await user.click(screen.getByText('Pick emoji'));
    expect(screen.getByText('Emoji grid')).toHaveClass('bg-popover', 'p-4');
    await user.keyboard('{Escape}');
    expect(screen.queryByText('Folder list')).not.toBeInTheDocument();
    await user.click(screen.getByText('Folders'));
    expect(screen.getByText('Folder list')).toBeInTheDocument();
  });
});
