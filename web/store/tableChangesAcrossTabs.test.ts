import { afterEach, describe, expect, it, vi } from 'vitest';
import { TableChangesAcrossTabs } from './tableChangesAcrossTabs';

describe('table changes across tabs', () => {
  const stops: (() => void)[] = [];
  afterEach(() => stops.splice(0).forEach((stop) => stop()));

  it('tells the other tabs of the same database, not those of another, and drops odd messages', async () => {
    const writer = new TableChangesAcrossTabs('one.db');
    const reader = new TableChangesAcrossTabs('one.db');
    const stranger = new TableChangesAcrossTabs('two.db');
    const heard: (readonly string[])[] = [];
    const strangerHeard = vi.fn();
    stops.push(
      reader.listen((tables) => heard.push(tables)),
      stranger.listen(strangerHeard),
    );

    writer.tell(['ps_data__folders']);
    await vi.waitFor(() => expect(heard).toEqual([['ps_data__folders']]));

    // Messages of one sender arrive in order: the odd ones before the last were dropped.
    const raw = new BroadcastChannel('tavrin-table-changes:one.db');
    stops.push(() => raw.close());
    raw.postMessage({ tables: [7] });
    raw.postMessage('nonsense');
    raw.postMessage({ tables: ['ps_data__tags'] });
    await vi.waitFor(() => expect(heard).toHaveLength(2));
    expect(heard[1]).toEqual(['ps_data__tags']);
    expect(strangerHeard).not.toHaveBeenCalled();
  });
});
