// @vitest-environment node
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import { ACCENT_COLORS } from './accentColors';

const styleSheet = readFileSync(fileURLToPath(new URL('../../index.css', import.meta.url)), 'utf8');

function declarations(selector: string): Record<string, string> {
  const escaped = selector.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
  // The selector alone, or first in a list of selectors sharing the rule.
  const block = new RegExp(`(?:^|\\n)\\s*${escaped}\\s*(?:,[^{]*)?\\{([^}]*)\\}`).exec(styleSheet);
  if (!block) throw new Error(`no rule for ${selector}`);
  return Object.fromEntries(
    [...block[1]!.matchAll(/(--[\w-]+)\s*:\s*([^;]+);/g)].map((match) => [
      match[1]!,
      match[2]!.trim(),
    ]),
  );
}

// token: [light, dark]
const TOKENS: Record<string, [string, string]> = {
  '--background': ['0 0% 100%', '222.2 84% 4.9%'],
  '--foreground': ['222.2 84% 4.9%', '210 40% 98%'],
  '--card': ['0 0% 100%', '222.2 84% 4.9%'],
  '--card-foreground': ['222.2 84% 4.9%', '210 40% 98%'],
  '--popover': ['0 0% 100%', '222.2 84% 4.9%'],
  '--popover-foreground': ['222.2 84% 4.9%', '210 40% 98%'],
  '--primary': ['222.2 47.4% 11.2%', '210 40% 98%'],
  '--primary-foreground': ['210 40% 98%', '222.2 47.4% 11.2%'],
  '--scrollbar-thumb': ['222.2 47.4% 61.2%', '210 40% 85%'],
  '--secondary': ['210 40% 96.1%', '217.2 32.6% 17.5%'],
  '--secondary-foreground': ['222.2 47.4% 11.2%', '210 40% 98%'],
  '--muted': ['210 40% 96.1%', '217.2 32.6% 17.5%'],
  '--muted-foreground': ['215.4 16.3% 46.9%', '215 20.2% 65.1%'],
  '--accent': ['210 40% 96.1%', '217.2 32.6% 17.5%'],
  '--accent-foreground': ['222.2 47.4% 11.2%', '210 40% 98%'],
  '--destructive': ['0 84.2% 60.2%', '0 62.8% 30.6%'],
  '--destructive-foreground': ['210 40% 98%', '210 40% 98%'],
  '--border': ['214.3 31.8% 91.4%', '217.2 32.6% 17.5%'],
  '--input': ['214.3 31.8% 91.4%', '217.2 32.6% 17.5%'],
  '--ring': ['222.2 84% 4.9%', '212.7 26.8% 83.9%'],
  '--sidebar-background': ['220 14% 96%', '225 11% 16%'],
  '--sidebar-foreground': ['240 5.3% 26.1%', '220 13% 91%'],
  '--sidebar-primary': ['240 5.9% 10%', '224.3 76.3% 48%'],
  '--sidebar-primary-foreground': ['0 0% 98%', '0 0% 100%'],
  '--sidebar-accent': ['240 4.8% 95.9%', '240 3.7% 15.9%'],
  '--sidebar-accent-foreground': ['240 5.9% 10%', '240 4.8% 95.9%'],
  '--sidebar-border': ['220 13% 91%', '240 3.7% 15.9%'],
  '--sidebar-ring': ['217.2 91.2% 59.8%', '217.2 91.2% 59.8%'],
};

// accent: [primary, primary foreground, thumb, dark overrides]
const ACCENTS: Record<string, [string, string, string, Record<string, string>]> = {
  blue: ['222 100% 50%', '0 0% 100%', '222 100% 85%', { '--scrollbar-thumb': '222 100% 35%' }],
  green: ['145 63% 49%', '0 0% 100%', '145 63% 84%', { '--scrollbar-thumb': '145 63% 34%' }],
  purple: ['262 83% 61%', '0 0% 100%', '262 83% 90%', { '--scrollbar-thumb': '262 83% 46%' }],
  orange: ['24 94% 55%', '0 0% 100%', '24 94% 90%', { '--scrollbar-thumb': '24 94% 40%' }],
  pink: ['327 71% 55%', '0 0% 100%', '327 71% 90%', { '--scrollbar-thumb': '327 71% 40%' }],
  teal: ['174 63% 45%', '0 0% 100%', '174 63% 80%', { '--scrollbar-thumb': '174 63% 30%' }],
  grey: [
    '220 9% 46%',
    '210 40% 98%',
    '220 9% 65%',
    {
      '--primary': '220 13% 91%',
      '--sidebar-primary': '220 13% 91%',
      '--primary-foreground': '222.2 47.4% 11.2%',
      '--sidebar-primary-foreground': '222.2 47.4% 11.2%',
      '--scrollbar-thumb': '220 13% 75%',
    },
  ],
};

describe('theme tokens of the style sheet', () => {
  it('holds every token of the light and dark columns, and the radius', () => {
    const light = declarations(':root');
    const dark = declarations('.dark');
    expect(light['--radius']).toBe('0.5rem');
    for (const [token, [lightValue, darkValue]] of Object.entries(TOKENS)) {
      expect([token, light[token]]).toEqual([token, lightValue]);
      expect([token, dark[token]]).toEqual([token, darkValue]);
    }
  });

  it('has the seven accent classes with their dark overrides, after the theme columns', () => {
    expect(Object.keys(ACCENTS).sort()).toEqual(ACCENT_COLORS.map((accent) => accent.name).sort());
    for (const [name, [primary, foreground, thumb, darkOverrides]] of Object.entries(ACCENTS)) {
      expect(declarations(`.accent-${name}`)).toEqual({
        '--primary': primary,
        '--sidebar-primary': primary,
        '--primary-foreground': foreground,
        '--sidebar-primary-foreground': foreground,
        '--scrollbar-thumb': thumb,
      });
      expect(declarations(`.dark.accent-${name}`)).toEqual(darkOverrides);
      expect(styleSheet.indexOf(`.accent-${name} {`)).toBeGreaterThan(
        styleSheet.indexOf('.dark {'),
      );
    }
  });
});
