/** `action` wrapped so that only its first call runs it: a release called twice releases once. */
export function callOnce(action: () => void): () => void {
  let called = false;
  return () => {
    if (called) return;
    called = true;
    action();
  };
}
