import { describe, expect, it } from 'vitest';
import { mergeClassNames } from './mergeClassNames';

describe('mergeClassNames', () => {
  it.each([
    [['px-2', 'py-1'], 'px-2 py-1'],
    [['px-2', false, null, undefined, 0, ''], 'px-2'],
    [[['h-4', ['w-4']], { 'text-sm': true, hidden: false }], 'h-4 w-4 text-sm'],
    [['px-2 py-1', 'px-4'], 'py-1 px-4'],
    [['bg-primary hover:bg-primary/90', 'bg-destructive'], 'hover:bg-primary/90 bg-destructive'],
    [['h-10 w-10', 'h-7 w-7'], 'h-7 w-7'],
    [['text-sm text-muted-foreground', 'text-destructive'], 'text-sm text-destructive'],
  ])('%j gives "%s"', (inputs, expected) => {
    expect(mergeClassNames(...inputs)).toBe(expected);
  });
});
