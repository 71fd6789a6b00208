import { resizeWindow } from './testSupport/jsdomShims';
import { act, render, renderHook, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { Provider as AtomProvider, createStore } from 'jotai';
import type { ReactNode } from 'react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { Sidebar } from './Sidebar';
import { SidebarContent, SidebarMenu, SidebarMenuItem } from './SidebarParts';
import { SidebarMenuButton } from './SidebarMenuButton';
import { SidebarProvider, useSidebar } from './SidebarProvider';
import { SidebarTrigger } from './SidebarTrigger';

function SidebarReadout() {
  const { state, openMobile, isMobile } = useSidebar();
  return <output data-testid="sidebar">{`${state} mobile=${isMobile} sheet=${openMobile}`}</output>;
}

function Workspace({ onTriggerClick }: { onTriggerClick?: () => void }) {
  return (
    <AtomProvider store={createStore()}>
      <SidebarProvider>
        <Sidebar>
          <SidebarContent>
            <SidebarMenu>
              <SidebarMenuItem>
                <SidebarMenuButton tooltip="All Snippets">All Snippets</SidebarMenuButton>
              </SidebarMenuItem>
            </SidebarMenu>
          </SidebarContent>
        </Sidebar>
        <main>
          <SidebarTrigger onClick={onTriggerClick} />
          <SidebarReadout />
        </main>
      </SidebarProvider>
    </AtomProvider>
  );
}

const readout = () => screen.getByTestId('sidebar').textContent;

beforeEach(() => resizeWindow(1280));

describe('SidebarProvider keyboard shortcut', () => {
  it('Control+B and Command+B toggle the column on a wide window; Shift+Control+B does nothing', async () => {
    const user = userEvent.setup();
    render(<Workspace />);
    expect(readout()).toBe('expanded mobile=false sheet=false');

    await user.keyboard('{Control>}b{/Control}');
    expect(readout()).toBe('collapsed mobile=false sheet=false');

    await user.keyboard('{Shift>}{Control>}b{/Control}{/Shift}');
    await user.keyboard('{Shift>}{Control>}B{/Control}{/Shift}');
    expect(readout()).toBe('collapsed mobile=false sheet=false');

    await user.keyboard('{Meta>}b{/Meta}');
    expect(readout()).toBe('expanded mobile=false sheet=false');

    await user.keyboard('b');
    expect(readout()).toBe('expanded mobile=false sheet=false');
  });

  it('cancels the key’s default action', () => {
    render(<Workspace />);
    const event = new KeyboardEvent('keydown', {
      key: 'b',
      ctrlKey: true,
      bubbles: true,
      cancelable: true,
    });
    act(() => {
      window.dispatchEvent(event);
    });
    expect(event.defaultPrevented).toBe(true);
  });

  it('Control+B opens and closes the sheet on a narrow window; Escape closes it', async () => {
    resizeWindow(600);
    const user = userEvent.setup();
    render(<Workspace />);
    expect(readout()).toBe('expanded mobile=true sheet=false');
    expect(screen.queryByRole('dialog')).not.toBeInTheDocument();

    await user.keyboard('{Control>}b{/Control}');
    expect(readout()).toBe('expanded mobile=true sheet=true');
    const sheet = screen.getByRole('dialog');
    expect(sheet).toHaveTextContent('All Snippets');
    expect(screen.queryByRole('button', { name: 'Close' })).not.toBeInTheDocument();

    await user.keyboard('{Shift>}{Control>}b{/Control}{/Shift}');
    expect(readout()).toBe('expanded mobile=true sheet=true');

    await user.keyboard('{Escape}');
    expect(readout()).toBe('expanded mobile=true sheet=false');
  });

  it('follows the window across 768 pixels', () => {
    render(<Workspace />);
    expect(readout()).toContain('mobile=false');
    act(() => resizeWindow(767));
    expect(readout()).toContain('mobile=true');
    act(() => resizeWindow(768));
    expect(readout()).toContain('mobile=false');
  });
});

describe('SidebarTrigger', () => {
  it('calls the caller’s onClick, then toggles the sidebar', async () => {
    const user = userEvent.setup();
    const order: string[] = [];
    const onTriggerClick = vi.fn(() => order.push(`click while ${readout()?.split(' ')[0]}`));
    render(<Workspace onTriggerClick={onTriggerClick} />);

    await user.click(screen.getByRole('button', { name: 'Toggle Sidebar' }));
    expect(order).toEqual(['click while expanded']);
    expect(readout()).toMatch(/^collapsed/);
  });
});

describe('SidebarMenuButton tooltip', () => {
  it("is the kit's while the sidebar is collapsed on a wide window, else the browser's", async () => {
    const user = userEvent.setup();
    render(<Workspace />);
    const entry = screen.getByRole('button', { name: 'All Snippets' });

    await user.hover(entry);
    expect(screen.queryByRole('tooltip')).not.toBeInTheDocument();
    expect(entry).toHaveAttribute('title', 'All Snippets');
    await user.unhover(entry);

    await user.keyboard('{Control>}b{/Control}');
    await user.hover(screen.getByRole('button', { name: 'All Snippets' }));
    expect(await screen.findByRole('tooltip')).toHaveTextContent('All Snippets');
    expect(screen.getByRole('button', { name: 'All Snippets' })).not.toHaveAttribute('title');
  });
});

describe('useSidebar', () => {
  it('fails with its message outside a SidebarProvider', () => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    expect(() => renderHook(() => useSidebar())).toThrow(
      'useSidebar must be used within a SidebarProvider.',
    );
  });

  it('can be controlled through open and onOpenChange', () => {
    const onOpenChange = vi.fn();
    const wrapper = ({ children }: { children: ReactNode }) => (
      <SidebarProvider open={false} onOpenChange={onOpenChange}>
        {children}
      </SidebarProvider>
    );
    const { result } = renderHook(() => useSidebar(), { wrapper });
    expect(result.current.state).toBe('collapsed');
    act(() => result.current.toggleSidebar());
    expect(onOpenChange).toHaveBeenCalledWith(true);
    expect(result.current.state).toBe('collapsed');
  });
});
