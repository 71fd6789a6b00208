/**
 * A closed list hands focus back to its trigger once it has left the page, after its exit animation
 * and a timer that a busy machine runs late; by then a quick person may have moved on (clicked
 * "Add Tag" right after choosing a folder), and pulling focus back would shut the list they just
 * opened. The returned close-focus handler runs the overlay's own one, then lets focus return only
 * when it went down with the overlay.
 */
export function keepFocusMovedOn(own?: (event: Event) => void): (event: Event) => void {
  return (event) => {
    own?.(event);
    const active = document.activeElement;
    if (!event.defaultPrevented && active && active !== document.body) event.preventDefault();
  };
}
