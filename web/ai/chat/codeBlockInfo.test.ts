import { describe, expect, it } from 'vitest';
import { codeBlockInfo, isMultilineCode } from './codeBlockInfo';

describe('code block info', () => {
  it.each([
    { className: 'language-sql', meta: ' main.py ', info: { language: 'sql', title: 'main.py' } },
    { className: 'language-Python', meta: null, info: { language: 'Python', title: undefined } },
    { className: 'language-c++', meta: undefined, info: { language: 'c', title: '++' } },
    {
      className: 'language-ts my file.ts',
      meta: undefined,
      info: { language: 'ts', title: 'my file.ts' },
    },
    { className: undefined, meta: undefined, info: { language: '', title: undefined } },
    { className: 'hljs', meta: 'x', info: { language: '', title: 'x' } },
  ])('$className with meta $meta', ({ className, meta, info }) => {
    expect(codeBlockInfo(className, meta)).toEqual(info);
  });

  it.each([
    ['one line', false],
    ['one line\n', false],
    ['two\nlines', true],
    ['two lines\n\n', true],
  ])('%j is a block: %s', (text, block) => {
    expect(isMultilineCode(text)).toBe(block);
  });
});
