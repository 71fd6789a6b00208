import './testSupport/jsdomShims';
import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useState } from 'react';
import { describe, expect, it } from 'vitest';
import { Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle } from './Dialog';

function ControlledDialog({ hideCloseButton }: { hideCloseButton?: boolean }) {
  const [open, setOpen] = useState(true);
  return (
    <>
      <span data-testid="state">{open ? 'open' : 'closed'}</span>
      <Dialog open={open} onOpenChange={setOpen}>
        <DialogContent hideCloseButton={hideCloseButton}>
          <DialogHeader>
            <DialogTitle>Settings</DialogTitle>
            <DialogDescription>Configure your application settings</DialogDescription>
          </DialogHeader>
        </DialogContent>
      </Dialog>
    </>
  );
}

describe('Dialog', () => {
  it('has a close button with the screen-reader text "Close" by default', async () => {
    const user = userEvent.setup();
    render(<ControlledDialog />);
    await user.click(screen.getByRole('button', { name: 'Close' }));
    expect(screen.getByTestId('state')).toHaveTextContent('closed');
  });

  it('with hideCloseButton shows no close button but still closes on Escape', async () => {
    const user = userEvent.setup();
    render(<ControlledDialog hideCloseButton />);
    expect(screen.getByRole('dialog', { name: 'Settings' })).toBeInTheDocument();
    expect(screen.queryByRole('button', { name: 'Close' })).not.toBeInTheDocument();

    await user.keyboard('{Escape}');
    expect(screen.getByTestId('state')).toHaveTextContent('closed');
    expect(screen.queryByRole('dialog')).not.toBeInTheDocument();
  });

  it('with hideCloseButton still closes on a click on the overlay', async () => {
    const user = userEvent.setup();
    render(<ControlledDialog hideCloseButton />);
    const overlay = document.querySelector('.bg-black\\/80') as HTMLElement;
    expect(overlay).not.toBeNull();
    await user.click(overlay);
    expect(screen.getByTestId('state')).toHaveTextContent('closed');
  });
});
