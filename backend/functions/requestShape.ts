/** A request body that is JSON but not the record the function takes. */
export class RequestShapeError extends Error {}

type Fields = Record<string, unknown>;

/** The path of a field for messages: `fragments[0].title`; top-level fields have no prefix. */
function at(where: string, key: string): string {
  return where ? `${where}.${key}` : key;
}

function refuse(where: string, expected: string): never {
  throw new RequestShapeError(`${where} must be ${expected}`);
}

export function isObject(value: unknown): value is Fields {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}

export function objectAt(value: unknown, where: string): Fields {
  if (!isObject(value)) refuse(where, 'an object');
  return value;
}

/** A text field that may also be null or left out (stored values such as titles can be null). */
export function optionalText(fields: Fields, key: string, where: string): string | null {
  const value = fields[key];
  if (value === undefined || value === null) return null;
  if (typeof value !== 'string') refuse(at(where, key), 'text or null');
  return value;
}

/** A list field that may be left out; when present it must be a list, each element read by `item`. */
export function optionalList<T>(
  fields: Fields,
  key: string,
  where: string,
  item: (value: unknown, where: string) => T,
): T[] {
  const value = fields[key];
  if (value === undefined) return [];
  if (!Array.isArray(value)) refuse(at(where, key), 'a list');
  return value.map((element, index) => item(element, `${at(where, key)}[${index}]`));
}

export function textItem(value: unknown, where: string): string {
  if (typeof value !== 'string') refuse(where, 'text');
  return value;
}
