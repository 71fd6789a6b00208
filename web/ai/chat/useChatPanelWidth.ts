import { useCallback, useEffect, useRef, useState, type MouseEvent } from 'react';
import { DEFAULT_CHAT_WIDTH, dragStep, loadChatWidth, saveChatWidth } from './chatPanelWidth';

/** The panel's width with its drag handle and double-click reset; the width survives reloads. */
export function useChatPanelWidth(onClose: () => void) {
  const [width, setWidth] = useState(loadChatWidth);
  // The width a drag has reached, read when the drag begins and ends.
  const widthRef = useRef(width);
  const stopDrag = useRef<(() => void) | null>(null);

  useEffect(() => () => stopDrag.current?.(), []);

  const startResize = useCallback(
    (event: MouseEvent) => {
      if (event.button !== 0) return;
      event.preventDefault();
      const startX = event.clientX;
      const startWidth = widthRef.current;
      const end = () => {
        window.removeEventListener('mousemove', move);
        window.removeEventListener('mouseup', release);
        document.body.style.removeProperty('user-select');
        stopDrag.current = null;
      };
      const move = (moveEvent: globalThis.MouseEvent) => {
        const step = dragStep(startX, startWidth, moveEvent.clientX, window.innerWidth);
        if (step.close) {
          end();
          onClose();
          return;
        }
        widthRef.current = step.width;
        setWidth(step.width);
      };
      const release = () => {
        end();
        saveChatWidth(widthRef.current);
      };
      // The pointer is followed over the whole window, and text is not selected on the way.
      document.body.style.setProperty('user-select', 'none');
      window.addEventListener('mousemove', move);
      window.addEventListener('mouseup', release);
      stopDrag.current = end;
    },
    [onClose],
  );

  const resetWidth = useCallback(() => {
    widthRef.current = DEFAULT_CHAT_WIDTH;
    setWidth(DEFAULT_CHAT_WIDTH);
    saveChatWidth(DEFAULT_CHAT_WIDTH);
  }, []);

  return { width, startResize, resetWidth };
}
