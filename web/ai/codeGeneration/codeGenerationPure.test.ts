import { describe, expect, it } from 'vitest';
import { mergeGeneratedDescription } from './mergeGeneratedDescription';
import { nextProgress } from './progressCurve';
import { validateCodeGeneration } from './validateCodeGeneration';

describe('nextProgress', () => {
  it('climbs 10, 19, 27.1, 34.39 and rests at 90 after 21 steps', () => {
    const values = [10];
    while (values.length < 30) values.push(nextProgress(values.at(-1)!));
    expect(values[1]).toBeCloseTo(19);
    expect(values[2]).toBeCloseTo(27.1);
    expect(values[3]).toBeCloseTo(34.39);
    expect(values.findIndex((value) => value === 90)).toBe(21);
    expect(values[20]).toBeLessThan(90);
    expect(Math.max(...values)).toBe(90);
    // Near the ceiling each step is at least one point.
    expect(nextProgress(89.5)).toBe(90);
    expect(nextProgress(85)).toBe(86.5);
  });
});

describe('mergeGeneratedDescription', () => {
  it('appends, then replaces its own contribution, then appends again once that was edited away', () => {
    const first = mergeGeneratedDescription('Intro', 'A', undefined);
    expect(first).toBe('Intro\n\nA');
    const second = mergeGeneratedDescription(first, 'B', 'A');
    expect(second).toBe('Intro\n\nB');
    const edited = 'Intro\n\nmy own words';
    expect(mergeGeneratedDescription(edited, 'C', 'B')).toBe('Intro\n\nmy own words\n\nC');
  });

  it.each([
    [null, 'A', undefined, 'A'],
    ['', 'A', 'old', 'A'],
    ['x old y old', 'new', 'old', 'x new y old'],
    // The new text goes in literally, "$&" and all.
    ['x old', '$& $1', 'old', 'x $& $1'],
    ['Intro', 'A', '', 'Intro\n\nA'],
  ])('(%j, %j, %j) gives %j', (current, generated, previous, expected) => {
    expect(mergeGeneratedDescription(current, generated, previous)).toBe(expected);
  });
});

describe('validateCodeGeneration', () => {
  const snippet = { id: 's-1' };
  it.each([
    [false, '', null, 'Internet Required'],
    [true, '  \n ', null, 'Please enter a prompt'],
    [true, 'sort it', null, 'Snippet data not loaded'],
  ])('online %s, prompt %j, snippet %j: %s', (online, prompt, record, message) => {
    expect(validateCodeGeneration(online, prompt, record)).toEqual({ valid: false, message });
  });

  it('passes with a connection, a prompt and a record', () => {
    expect(validateCodeGeneration(true, ' sort it ', snippet)).toEqual({ valid: true });
  });
});
