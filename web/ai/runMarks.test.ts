import { describe, expect, it } from 'vitest';
import { RunMarks } from './runMarks';

describe('RunMarks', () => {
  it('cancels the newest run only and leaves a run started after it clear', () => {
    const marks = new RunMarks();
    const first = marks.start();
    expect(first.cancelled).toBe(false);
    marks.cancelLatest();
    expect(first.cancelled).toBe(true);

    // A new run right after the cancel does not lift the first run's mark.
    const second = marks.start();
    expect(second.cancelled).toBe(false);
    expect(first.cancelled).toBe(true);
    expect(marks.isLatest(first)).toBe(false);
    expect(marks.isLatest(second)).toBe(true);

    marks.cancelLatest();
    expect(second.cancelled).toBe(true);
  });

  it('does nothing when cancelled before any run', () => {
    const marks = new RunMarks();
    expect(() => marks.cancelLatest()).not.toThrow();
    expect(marks.start().cancelled).toBe(false);
  });
});
