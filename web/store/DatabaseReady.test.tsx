import { act, render, screen } from '@testing-library/react';
import type { AbstractPowerSyncDatabase } from '@powersync/common';
import { describe, expect, it, vi } from 'vitest';
import { DatabaseReady } from './DatabaseReady';
import { PowerSyncContext } from './powerSyncContext';

async function databaseOpening() {
  let open!: () => void;
  let fail!: (error: Error) => void;
  const ready = new Promise<void>((resolve, reject) => {
    open = resolve;
    fail = reject;
  });
  const database = { waitForReady: () => ready } as unknown as AbstractPowerSyncDatabase;
  // Rendered inside an asynchronous act, so the suspended part is tried again once it resolves.
  await act(async () => {
    render(
      <PowerSyncContext.Provider value={database}>
        <p>before the database</p>
        <DatabaseReady>
          <p>the library</p>
        </DatabaseReady>
      </PowerSyncContext.Provider>,
    );
  });
  return { open, fail, ready };
}

describe('DatabaseReady', () => {
  it('shows the spinner in its place until the database is open; what is outside it shows at once', async () => {
    const { open, ready } = await databaseOpening();
    expect(screen.getByText('before the database')).toBeInTheDocument();
    expect(screen.getByRole('status', { name: 'Loading' })).toBeInTheDocument();
    expect(screen.queryByText('the library')).toBeNull();
    await act(async () => {
      open();
      await ready;
    });
    expect(await screen.findByText('the library')).toBeInTheDocument();
    expect(screen.queryByRole('status', { name: 'Loading' })).toBeNull();
  });

  it('shows its children after a failed opening too, with the failure on the console', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const { fail, ready } = await databaseOpening();
    await act(async () => {
      fail(new Error('no storage'));
      await ready.catch(() => {});
    });
    expect(await screen.findByText('the library')).toBeInTheDocument();
    expect(error).toHaveBeenCalledWith('Failed to open the local database:', expect.any(Error));
    error.mockRestore();
  });
});
