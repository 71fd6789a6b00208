// @vitest-environment node
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';

const publicFile = (name: string) =>
  readFileSync(fileURLToPath(new URL(`../../public/${name}`, import.meta.url)));

function pngSize(png: Buffer): [number, number] {
  expect(png.subarray(1, 4).toString('ascii')).toBe('PNG');
  return [png.readUInt32BE(16), png.readUInt32BE(20)];
}

describe('static files beside the page shell', () => {
  it('the box logo is 257 x 258 and the social cover 1564 x 880', () => {
    expect(pngSize(publicFile('tavrin-ai-box.png'))).toEqual([257, 258]);
    expect(pngSize(publicFile('tavrin-ai-social-cover.png'))).toEqual([1564, 880]);
  });

  it('the favicon holds icons of 16 and 32 pixels', () => {
    const icon = publicFile('favicon.ico');
    expect(icon.readUInt16LE(2)).toBe(1);
    const count = icon.readUInt16LE(4);
    const sizes = Array.from({ length: count }, (_, index) => {
      const entry = 6 + index * 16;
      const length = icon.readUInt32LE(entry + 8);
      const offset = icon.readUInt32LE(entry + 12);
      const [width, height] = pngSize(icon.subarray(offset, offset + length));
      expect([icon[entry], icon[entry + 1]]).toEqual([width, height]);
      return width;
    });
    expect(sizes.sort((a, b) => a - b)).toEqual([16, 32]);
  });

  it('robots.txt allows the whole site in five groups', () => {
    const groups = publicFile('robots.txt')
      .toString('utf8')
      .trim()
      .split(/\n\s*\n/)
      .map((group) => group.split('\n').map((line) => line.trim()));
    expect(groups).toEqual(
      ['Googlebot', 'Bingbot', 'Twitterbot', 'facebookexternalhit', '*'].map((agent) => [
        `User-agent: ${agent}`,
        'Allow: /',
      ]),
    );
  });
});
