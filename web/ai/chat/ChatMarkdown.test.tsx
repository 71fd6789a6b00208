import { render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { MemoryRouter } from 'react-router';
import { describe, expect, it, vi } from 'vitest';
import { TooltipProvider } from '@/kit/Tooltip';
import { ChatMarkdown, type CodeBlockHandlers } from './ChatMarkdown';

function renderAnswer(content: string, handlers: Partial<CodeBlockHandlers> = {}) {
  const all: CodeBlockHandlers = { onSave: vi.fn(), onAddToSnippet: vi.fn(), ...handlers };
  render(
    <MemoryRouter>
      <TooltipProvider>
        <ChatMarkdown content={content} handlers={all} />
      </TooltipProvider>
    </MemoryRouter>,
  );
  return all;
}

describe('ChatMarkdown', () => {
  it('gives a two-line fenced block its own view titled by the info text', async () => {
    const handlers = renderAnswer('```sql main.py\nSELECT 1;\nSELECT 2;\n```', {
      selectedSnippetTitle: 'Queries',
    });
    const block = screen.getByTestId('chat-code-block');
    expect(within(block).getByText('main.py')).toBeInTheDocument();
    await userEvent.click(within(block).getByRole('button', { name: 'Save as snippet' }));
    expect(handlers.onSave).toHaveBeenCalledWith('SELECT 1;\nSELECT 2;', 'sql', 'main.py');
    await userEvent.click(within(block).getByRole('button', { name: 'Add to "Queries"' }));
    expect(handlers.onAddToSnippet).toHaveBeenCalledWith('SELECT 1;\nSELECT 2;', 'sql', 'main.py');
  });

  it.each([
    ['a one-line fenced block', '```js\nrun()\n```', 'run()'],
    ['inline code', 'call `run()` now', 'run()'],
  ])('shows %s as a chip without buttons', (_case, content, code) => {
    renderAnswer(content);
    expect(screen.queryByTestId('chat-code-block')).toBeNull();
    expect(screen.getByText(code).tagName).toBe('CODE');
    expect(screen.queryByRole('button')).toBeNull();
  });

  it('a block without a language offers "Add to current snippet" and saves with an empty word', async () => {
    const handlers = renderAnswer('```\na\nb\n```');
    await userEvent.click(screen.getByRole('button', { name: 'Add to current snippet' }));
    expect(handlers.onAddToSnippet).toHaveBeenCalledWith('a\nb', '', undefined);
  });

  it('opens links in a new browsing context without opener or referrer', () => {
    renderAnswer('[docs](https://example.com/docs)');
    const link = screen.getByRole('link', { name: 'docs' });
    expect(link).toHaveAttribute('target', '_blank');
    expect(link).toHaveAttribute('rel', 'noopener noreferrer');
  });

  it('keeps embedded HTML as text and drops script addresses', () => {
    const { container } = render(
      <MemoryRouter>
        <ChatMarkdown
          content={
            '<img src=x onerror="alert(1)">\n\n[x](javascript:alert(2))\n\n<script>alert(3)</script>'
          }
          handlers={{ onSave: vi.fn(), onAddToSnippet: vi.fn() }}
        />
      </MemoryRouter>,
    );
    expect(container.querySelector('img, script, [onerror]')).toBeNull();
    expect(container.querySelector('a')).toBeNull();
    expect(container.textContent).toContain('<script>alert(3)</script>');
  });
});
