import './testSupport/jsdomShims';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { EmojiPicker } from './EmojiPicker';

const emojiDataUrl = 'http://emoji.test/emoji-data';
const require = createRequire(import.meta.url);
const dataFile = (name: string) =>
  readFileSync(require.resolve(`emojibase-data/en/${name}`), 'utf8');

let requested: string[];

beforeEach(() => {
  // No canvas here: the picker's emoji-version probe then falls back to its default.
  vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockReturnValue(null);
  requested = [];
  localStorage.clear();
  sessionStorage.clear();
  vi.stubGlobal(
    'fetch',
    vi.fn(async (input: RequestInfo | URL, init?: RequestInit) => {
      const url = String(input);
      requested.push(`${init?.method ?? 'GET'} ${url}`);
      const file = url.endsWith('/en/data.json')
        ? 'data.json'
        : url.endsWith('/en/messages.json')
          ? 'messages.json'
          : null;
      if (!file) return new Response('not found', { status: 404 });
      return new Response(init?.method === 'HEAD' ? null : dataFile(file), {
        headers: { 'content-type': 'application/json', etag: `"${file}"` },
      });
    }),
  );
});
afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('EmojiPicker', () => {
  it('loads English emoji data from the given address and lets the user search and pick', async () => {
    const user = userEvent.setup();
    const onEmojiSelect = vi.fn();
    render(<EmojiPicker emojiDataUrl={emojiDataUrl} onEmojiSelect={onEmojiSelect} />);

    expect(screen.getByLabelText('Loading')).toBeInTheDocument();
    expect(screen.getByText('Select an emoji…')).toBeInTheDocument();

    const search = screen.getByPlaceholderText('Search');
    await user.type(search, 'grinning face with big eyes');
    const emoji = await screen.findByRole(
      'gridcell',
      { name: /grinning face with big eyes/i },
      { timeout: 5000 },
    );
    expect(requested).toContain(`GET ${emojiDataUrl}/en/data.json`);
    expect(requested.every((line) => line.includes(emojiDataUrl))).toBe(true);

    await user.click(emoji);
    expect(onEmojiSelect).toHaveBeenCalledWith(
      expect.objectContaining({
        emoji: '😃',
        label: expect.stringMatching(/grinning face with big eyes/i),
      }),
    );
  });

  it('says "No emoji found." when nothing matches', async () => {
    const user = userEvent.setup();
    render(<EmojiPicker emojiDataUrl={emojiDataUrl} />);
    await user.type(screen.getByPlaceholderText('Search'), 'zzzqqqxx');
    expect(
      await screen.findByText('No emoji found.', undefined, { timeout: 5000 }),
    ).toBeInTheDocument();
  });
});
