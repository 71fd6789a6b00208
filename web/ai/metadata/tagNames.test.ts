import { describe, expect, it } from 'vitest';
import { styleTagNames } from './tagNames';

describe('styleTagNames', () => {
  const names = ['Data Structures', 'State Management'];
  it.each([
    [true, '-', ['data-structures', 'state-management']],
    [false, '_', ['Data_Structures', 'State_Management']],
    [true, ' ', ['data structures', 'state management']],
    [false, '', ['Data Structures', 'State Management']],
    [true, '', ['data structures', 'state management']],
  ])('lower-case %s, delimiter %j', (lowercase, delimiter, expected) => {
    expect(styleTagNames(names, lowercase, delimiter)).toEqual(expected);
  });

  it('replaces every run of white space, at the ends too, by the delimiter taken literally', () => {
    expect(styleTagNames([' React\t\n hooks  '], false, '-')).toEqual(['-React-hooks-']);
    expect(styleTagNames(['a b'], false, '$&')).toEqual(['a$&b']);
    expect(styleTagNames(['a b'], false, '  ')).toEqual(['a  b']);
    expect(styleTagNames(['a  b'], true, '.')).toEqual(['a.b']);
  });
});
