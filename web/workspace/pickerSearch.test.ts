import { describe, expect, it } from 'vitest';
import { findByPickerName, matchesPickerName } from './pickerSearch';

describe('picker search', () => {
  const folders = [
    { id: 'a', name: 'Recipes' },
    { id: 'b', name: null },
    { id: 'c', name: 'recipes old' },
  ];

  it.each([
    ['recipes', 'a'],
    ['  RECIPES ', 'a'],
    ['Recipes Old', 'c'],
    ['recip', undefined],
    ['', undefined],
    ['   ', undefined],
  ])('findByPickerName(%j) finds the whole name only, case ignored', (typed, id) => {
    expect(findByPickerName(folders, typed)?.id).toBe(id);
  });

  it('matchesPickerName looks in the keywords, else the value, for the trimmed text', () => {
    expect(matchesPickerName('id-1', ' pyth ', ['Python'])).toBe(1);
    expect(matchesPickerName('id-1', 'id', ['Python'])).toBe(0);
    expect(matchesPickerName('No folder', 'folder')).toBe(1);
  });
});
