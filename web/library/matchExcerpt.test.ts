import { describe, expect, it } from 'vitest';
import { matchExcerpt } from './matchExcerpt';

const twentyLines = Array.from({ length: 20 }, (_, i) => `line ${i + 1}`);
const lines = (from: number, to: number) => twentyLines.slice(from - 1, to);
const withHit = (line: number) =>
  twentyLines.map((text, i) => (i === line - 1 ? `${text} NEEDLE` : text)).join('\n');

describe('matchExcerpt by characters', () => {
  const noSpaces = 'x'.repeat(150) + 'abcd' + 'y'.repeat(146);

  it.each([
    // A 300-character description without spaces, query of 4 at 150: half 48, characters 102 to 201.
    ['no space to widen to', noSpaces, 'abcd', 100, `...${noSpaces.slice(102, 202)}...`],
    ['no occurrence', 'hello world', 'xyz', 100, ''],
    [
      'case-insensitive, cut kept from the text',
      'Say HELLO there',
      'hello',
      100,
      'Say HELLO there',
    ],
    [
      'start widened to the word after the last space, end to the next space',
      'alpha beta gamma delta epsilon zeta',
      'delta',
      11,
      '...gamma delta epsilon...',
    ],
    ['spaces right at both cuts keep them', 'aaaa bbbb cccc dddd', 'cccc', 4, '...cccc...'],
    [
      'no space after the end keeps the cut there',
      'aaaa bbbb cccc dddd',
      'cccc',
      8,
      '...bbbb cccc d...',
    ],
    [
      // half = floor((100 - 150) / 2) = -25: the window lies inside the match before widening.
      'a query longer than the maximum',
      'q'.repeat(150),
      'q'.repeat(150),
      100,
      `...${'q'.repeat(100)}...`,
    ],
    ['a single space', 'two words', ' ', 100, 'two words'],
    ['match at the very start', 'needle in a haystack', 'needle', 10, 'needle in...'],
  ])('%s', (_name, text, query, max, expected) => {
    expect(matchExcerpt(text, query, max)).toBe(expected);
  });

  it('uses 100 characters by default', () => {
    const text = `${'a'.repeat(200)}HIT${'b'.repeat(200)}`;
    const excerpt = matchExcerpt(text, 'hit');
    // half = floor(97 / 2) = 48 on each side of the three characters.
    expect(excerpt).toBe(`...${'a'.repeat(48)}HIT${'b'.repeat(48)}...`);
  });
});

describe('matchExcerpt by lines', () => {
  it.each([
    ['a hit in line 1 shows lines 1 to 6, then "..."', 1, [...lines(1, 6), '...']],
    ['a hit in line 12 shows "...", lines 7 to 17 and "..."', 12, ['...', ...lines(7, 17), '...']],
    ['a hit in the last line shows "..." and lines 15 to 20', 20, ['...', ...lines(15, 20)]],
  ])('%s', (_name, line, expected) => {
    const text = withHit(line);
    const shown = expected.map((l) => (l === `line ${line}` ? `${l} NEEDLE` : l));
    expect(matchExcerpt(text, 'needle', 200, true)).toBe(shown.join('\n'));
  });

  it('finds the line of a match right after a line feed', () => {
    expect(matchExcerpt('a\nb\nc', 'b', 200, true)).toBe('a\nb\nc');
    expect(matchExcerpt(`${'x\n'.repeat(10)}y`, 'y', 200, true)).toBe(
      ['...', ...Array(5).fill('x'), 'y'].join('\n'),
    );
  });

  it('gives empty text without an occurrence', () => {
    expect(matchExcerpt('one\ntwo', 'three', 200, true)).toBe('');
  });
});
