import { describe, expect, it } from 'vitest';
import { pdfFileName, screenshotFileName } from './exportFileNames';

describe('pdfFileName', () => {
  it.each([
    ['Hello World: Part Two!', 'hello-world--part-two-.pdf'],
    ['Sort2Go', 'sort2go.pdf'],
    ['Café résumé', 'caf--r-sum-.pdf'],
    ['!!!', '---.pdf'],
    ['漢字 😀', '----.pdf'],
    ['../../etc/passwd', '------etc-passwd.pdf'],
    ['', 'snippet.pdf'],
    [null, 'snippet.pdf'],
  ])('%j gives %s', (title, expected) => {
    expect(pdfFileName(title)).toBe(expected);
  });
});

describe('screenshotFileName', () => {
  it.each([
    ['Untitled', 'untitled.png'],
    ['My  Sort Routine', 'my-sort-routine.png'],
    ['Tabs\tand\nlines', 'tabs-and-lines.png'],
    ['Café: ÜBER', 'café--über.png'],
    ['a/b\\c', 'a-b-c.png'],
    ['漢字 😀', '漢字-😀.png'],
    ['   ', '-.png'],
    ['', 'untitled.png'],
  ])('%j gives %s', (title, expected) => {
    expect(screenshotFileName(title)).toBe(expected);
  });
});
