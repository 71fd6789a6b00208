import './testSupport/jsdomShims';
import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import { DestructiveConfirmDialog } from './DestructiveConfirmDialog';

function renderDialog() {
  const onConfirm = vi.fn();
  const onOpenChange = vi.fn();
  render(
    <DestructiveConfirmDialog
      open
      onOpenChange={onOpenChange}
      title="Delete folder?"
      description="Snippets stay in the library."
      descriptionClassName="break-words"
      confirmLabel="Delete"
      onConfirm={onConfirm}
    />,
  );
  return { onConfirm, onOpenChange };
}

describe('DestructiveConfirmDialog', () => {
  it('confirms through its destructive action and then closes', async () => {
    const user = userEvent.setup();
    const { onConfirm, onOpenChange } = renderDialog();
    const dialog = screen.getByRole('alertdialog', { name: 'Delete folder?' });
    expect(dialog).toHaveAccessibleDescription('Snippets stay in the library.');
    expect(screen.getByText('Snippets stay in the library.')).toHaveClass('break-words');
    const confirm = screen.getByRole('button', { name: 'Delete' });
    expect(confirm).toHaveClass('bg-destructive');

    await user.click(confirm);
    expect(onConfirm).toHaveBeenCalledTimes(1);
    expect(onOpenChange).toHaveBeenCalledWith(false);
  });

  it('"Cancel" closes without confirming', async () => {
    const user = userEvent.setup();
    const { onConfirm, onOpenChange } = renderDialog();
    await user.click(screen.getByRole('button', { name: 'Cancel' }));
    expect(onOpenChange).toHaveBeenCalledWith(false);
    expect(onConfirm).not.toHaveBeenCalled();
  });
});
