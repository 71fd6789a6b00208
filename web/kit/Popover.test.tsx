import './testSupport/jsdomShims';
import { act, fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { Popover, PopoverContent, PopoverTrigger } from './Popover';

/** A picker that closes when a row is chosen, beside a second popover. */
function TwoPickers() {
  const [open, setOpen] = useState(false);
  return (
    <>
      <Popover open={open} onOpenChange={setOpen}>
        <PopoverTrigger>Select Folder</PopoverTrigger>
        <PopoverContent aria-label="Folders">
          <button type="button" onClick={() => setOpen(false)}>
            Work
          </button>
        </PopoverContent>
      </Popover>
      <Popover>
        <PopoverTrigger>Add Tag</PopoverTrigger>
        <PopoverContent aria-label="Tags">
          <input aria-label="Search tags" />
        </PopoverContent>
      </Popover>
    </>
  );
}

// The focus return waits for a timer; fake ones let each case put the next step before or after it.
const runTimers = () => act(() => vi.runOnlyPendingTimers());

describe('PopoverContent focus on close', () => {
  beforeEach(() => {
    vi.useFakeTimers();
    render(<TwoPickers />);
    fireEvent.click(screen.getByText('Select Folder'));
    runTimers();
    expect(document.activeElement).toBe(screen.getByText('Work'));
  });
  afterEach(() => {
    vi.useRealTimers();
  });

  it.each([
    ['Escape', () => fireEvent.keyDown(screen.getByText('Work'), { key: 'Escape' })],
    ['choosing a row', () => fireEvent.click(screen.getByText('Work'))],
  ])('%s with nothing else focused hands focus back to the trigger', (_how, close) => {
    close();
    runTimers();
    expect(screen.queryByRole('dialog', { name: 'Folders' })).toBeNull();
    expect(document.activeElement).toBe(screen.getByText('Select Folder'));
  });

  it('leaves focus in a popover opened before the focus return, which stays open', () => {
    fireEvent.click(screen.getByText('Work'));
    fireEvent.click(screen.getByText('Add Tag'));
    expect(document.activeElement).toBe(screen.getByLabelText('Search tags'));
    runTimers();
    expect(screen.getByRole('dialog', { name: 'Tags' })).toBeInTheDocument();
    expect(document.activeElement).toBe(screen.getByLabelText('Search tags'));
  });
});
