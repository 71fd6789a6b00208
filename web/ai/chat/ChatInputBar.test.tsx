import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import { ChatInputBar } from './ChatInputBar';

function renderBar(props: { isOnline?: boolean; contextReady?: boolean }) {
  const onSend = vi.fn(async () => true);
  render(
    <ChatInputBar
      input="What does this do?"
      onInputChange={vi.fn()}
      isBusy={false}
      onSend={onSend}
      onStop={vi.fn()}
      isOnline={props.isOnline ?? true}
      contextReady={props.contextReady}
    />,
  );
  return onSend;
}

describe('ChatInputBar', () => {
  it.each([
    { case: 'online with its context read', isOnline: true, contextReady: true, sends: true },
    { case: 'context fragments still loading', isOnline: true, contextReady: false, sends: false },
    { case: 'offline', isOnline: false, contextReady: true, sends: false },
  ])('sends on Enter only when it can: $case', async ({ isOnline, contextReady, sends }) => {
    const onSend = renderBar({ isOnline, contextReady });
    const field = screen.getByPlaceholderText('Send a message...');
    field.removeAttribute('disabled');
    await userEvent.type(field, '{Enter}');
    expect(onSend).toHaveBeenCalledTimes(sends ? 1 : 0);
  });
});
