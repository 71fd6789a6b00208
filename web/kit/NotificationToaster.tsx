import { Toaster as StackedToaster } from 'sonner';
import { NOTICE_LIFT } from './useNoticeLift';

// The notification library's own style sheet is unlayered and would beat the utility layer, so the
// token colours are marked important.
const toastClassNames = {
  toast: 'bg-background! text-foreground! border-border! shadow-lg!',
  description: 'text-muted-foreground!',
  actionButton: 'bg-primary! text-primary-foreground!',
  cancelButton: 'bg-muted! text-muted-foreground!',
};

// Above the chat's input bar, and on wider windows above the titled notices at the bottom right
// (on narrow ones those stand at the top).
const chatLift = `var(${NOTICE_LIFT.chat}, 0px)`;
const offset = { bottom: `calc(24px + ${chatLift} + var(${NOTICE_LIFT.titled}, 0px))` };
const mobileOffset = { bottom: `calc(16px + ${chatLift})` };

/** Host of the stacked notices; follows the operating system's scheme, not the page theme. */
export function NotificationToaster() {
  return (
    <StackedToaster
      theme="system"
      position="bottom-right"
      visibleToasts={3}
      duration={4000}
      offset={offset}
      mobileOffset={mobileOffset}
      toastOptions={{ classNames: toastClassNames }}
    />
  );
}
