/** The deepest nesting of arrays and objects a request body may have, as the hosted services allow. */
export const MAX_JSON_DEPTH = 512;

export class JsonTooDeepError extends Error {
  constructor(readonly limit: number) {
    super(`JSON nests deeper than ${limit} levels`);
  }
}

/**
 * How deeply the arrays and objects of a JSON text nest, found without parsing it: brackets inside
 * strings are skipped. Malformed text is left to `JSON.parse` to report.
 */
export function jsonNestingDepth(text: string): number {
  let depth = 0;
  let deepest = 0;
  let inString = false;
  for (let i = 0; i < text.length; i++) {
    const code = text.charCodeAt(i);
    if (inString) {
      if (code === 0x5c /* \ */) i++;
      else if (code === 0x22 /* " */) inString = false;
    } else if (code === 0x22) inString = true;
    else if (code === 0x5b /* [ */ || code === 0x7b /* { */) {
      depth++;
      if (depth > deepest) deepest = depth;
    } else if (code === 0x5d /* ] */ || code === 0x7d /* } */) depth--;
  }
  return deepest;
}

/**
 * `JSON.parse` for outside input: a text nesting deeper than the limit is refused before it is
 * parsed, since code that walks such values recursively (storing, copying, answering) would
 * overflow the stack.
 */
export function parseBoundedJson(text: string, limit = MAX_JSON_DEPTH): unknown {
  if (jsonNestingDepth(text) > limit) throw new JsonTooDeepError(limit);
  return JSON.parse(text) as unknown;
}
