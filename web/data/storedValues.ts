// The device only ever stores a JSON array of tag ids.
const storedValue = (column: string, value: unknown) =>
  column === 'tags' ? JSON.stringify(value ?? []) : (value as string | number | null);

/** The columns of `input` a write sets, as stored. */
export function storedValues(
  columns: readonly string[],
  input: object,
): Record<string, string | number | null> {
  const values: Record<string, string | number | null> = {};
  for (const column of columns) {
    const value = (input as Record<string, unknown>)[column];
    if (value !== undefined) values[column] = storedValue(column, value);
  }
  return values;
}
