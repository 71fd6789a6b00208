import { Toaster as StackedToaster } from 'sonner';

// The notification library's own style sheet is unlayered and would beat the utility layer, so the
// token colours are marked important.
const toastClassNames = {
  toast: 'bg-background! text-foreground! border-border! shadow-lg!',
  description: 'text-muted-foreground!',
  actionButton: 'bg-primary! text-primary-foreground!',
  cancelButton: 'bg-muted! text-muted-foreground!',
};

/** Host of the stacked notices; follows the operating system's scheme, not the page theme. */
export function NotificationToaster() {
  return (
    <StackedToaster
      theme="system"
      position="bottom-right"
      visibleToasts={3}
      duration={4000}
      toastOptions={{ classNames: toastClassNames }}
    />
  );
}
