// Browser features the unstyled primitives use and jsdom lacks; tests of kit pieces import this.

const elementProto = Element.prototype as Element & Record<string, unknown>;
if (typeof elementProto.hasPointerCapture !== 'function') {
  elementProto.hasPointerCapture = () => false;
  elementProto.setPointerCapture = () => undefined;
  elementProto.releasePointerCapture = () => undefined;
}
if (typeof elementProto.scrollIntoView !== 'function') {
  elementProto.scrollIntoView = () => undefined;
}

if (typeof globalThis.ResizeObserver === 'undefined') {
  globalThis.ResizeObserver = class {
    observe(): void {}
    unobserve(): void {}
    disconnect(): void {}
  } as unknown as typeof ResizeObserver;
}

/** Makes `window.matchMedia` answer `matches` for "(prefers-color-scheme: dark)" and false otherwise. */
export function setPrefersDark(matches: boolean): void {
  window.matchMedia = ((query: string) => ({
    matches: query.includes('prefers-color-scheme: dark') ? matches : false,
    media: query,
    onchange: null,
    addListener: () => undefined,
    removeListener: () => undefined,
    addEventListener: () => undefined,
    removeEventListener: () => undefined,
    dispatchEvent: () => false,
  })) as typeof window.matchMedia;
}

if (typeof window.matchMedia !== 'function') setPrefersDark(false);

/** Sets the window's inner width and announces it as a resize. */
export function resizeWindow(width: number): void {
  Object.defineProperty(window, 'innerWidth', { configurable: true, writable: true, value: width });
  window.dispatchEvent(new Event('resize'));
}
