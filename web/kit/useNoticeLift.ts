import { useEffect, type RefObject } from 'react';

/** Custom properties on the page root that the notice hosts add to their bottom distance. */
export const NOTICE_LIFT = {
  /** The chat's input bar, while the chat is open. */
  chat: '--notice-lift-chat',
  /** The titled notices standing at the bottom right. */
  titled: '--notice-lift-titled',
} as const;

/**
 * While `active`, keeps the root property `name` at the height of `element`, so the notices
 * stand above it instead of covering it; otherwise the property is removed.
 */
export function useNoticeLift(
  name: string,
  element: RefObject<HTMLElement | null>,
  active: boolean,
): void {
  useEffect(() => {
    const root = document.documentElement.style;
    const node = element.current;
    if (!active || !node) {
      root.removeProperty(name);
      return;
    }
    const measure = () => root.setProperty(name, `${node.offsetHeight}px`);
    measure();
    const observer = typeof ResizeObserver === 'function' ? new ResizeObserver(measure) : null;
    observer?.observe(node);
    return () => {
      observer?.disconnect();
      root.removeProperty(name);
    };
  }, [name, element, active]);
}
