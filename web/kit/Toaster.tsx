import {
  Toast,
  ToastClose,
  ToastDescription,
  ToastProvider,
  ToastTitle,
  ToastViewport,
} from './Toast';
import { useRef } from 'react';
import { NOTICE_LIFT, useNoticeLift } from './useNoticeLift';
import { useToast } from './useToast';

/** Host of the titled notices; mounted once for the page. */
export function Toaster() {
  const { toasts } = useToast();
  // The stacked notices stand above these, not on them.
  const viewport = useRef<HTMLOListElement>(null);
  useNoticeLift(NOTICE_LIFT.titled, viewport, toasts.length > 0);
  return (
    <ToastProvider duration={5000} swipeDirection="right" swipeThreshold={50}>
      {toasts.map(({ id, title, description, action, ...record }) => (
        <Toast key={id} {...record}>
          <div className="grid gap-1">
            {title && <ToastTitle>{title}</ToastTitle>}
            {description && <ToastDescription>{description}</ToastDescription>}
          </div>
          {action}
          <ToastClose />
        </Toast>
      ))}
      <ToastViewport ref={viewport} className="sm:bottom-[var(--notice-lift-chat,0px)]" />
    </ToastProvider>
  );
}
