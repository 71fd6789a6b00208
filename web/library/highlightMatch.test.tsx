import { renderToStaticMarkup } from 'react-dom/server';
import { describe, expect, it } from 'vitest';
import { highlightMatch } from './highlightMatch';

const html = (text: string, query: string, perLine = false) =>
  renderToStaticMarkup(<>{highlightMatch(text, query, perLine)}</>).replace(/ class="[^"]*"/g, '');

describe('highlightMatch', () => {
  it.each([
    ['an empty query leaves the text', 'Hello', '', false, 'Hello'],
    ['marks the first occurrence only', 'ab AB ab', 'ab', false, '<mark>ab</mark> AB ab'],
    ['keeps the text’s own letters', 'Say HELLO', 'hello', false, 'Say <mark>HELLO</mark>'],
    ['no occurrence', 'Hello', 'xyz', false, 'Hello'],
    [
      'regular-expression characters are plain text',
      'a.*b (c)',
      '.*b (',
      false,
      'a<mark>.*b (</mark>c)',
    ],
    [
      'per line: the first occurrence of each line, joined by line breaks',
      'foo foo\nbar\nFOO',
      'foo',
      true,
      '<mark>foo</mark> foo<br/>bar<br/><mark>FOO</mark>',
    ],
  ])('%s', (_name, text, query, perLine, expected) => {
    expect(html(text, query, perLine)).toBe(expected);
  });

  it('rounds the whole-text mark and not the per-line one', () => {
    const whole = renderToStaticMarkup(<>{highlightMatch('abc', 'b')}</>);
    const perLine = renderToStaticMarkup(<>{highlightMatch('abc', 'b', true)}</>);
    expect(whole).toContain('rounded-sm');
    expect(perLine).not.toContain('rounded-sm');
    expect(whole).toContain('bg-yellow-300');
  });
});
