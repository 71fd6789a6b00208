// A list is first read without its fragments, so the list screen can show its rows while the
// fragments' content is still being read; the full records replace it as soon as they are in.
// Whatever needs that content (a search over it, an export) asks first whether a list has it.

const listsWithoutContent = new WeakSet<object>();

/** Marks rows, or the records made from them, as read without their fragments. */
export function markWithoutFragments(list: object): void {
  listsWithoutContent.add(list);
}

/**
 * Whether the records of a list carry their fragments. A list read first without them holds
 * every snippet with `fragments` empty until its full records arrive.
 */
export function hasFragmentContent(list: readonly unknown[]): boolean {
  return !listsWithoutContent.has(list);
}
