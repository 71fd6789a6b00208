/**
 * The user's tag style applied to names the AI suggests: lower-cased when asked, and every run of
 * white space (at either end too) replaced by the delimiter, unless the delimiter is empty or a
 * single blank, in which case the white space stays as it is.
 */
export function styleTagNames(
  names: readonly string[],
  lowercase: boolean,
  delimiter: string,
): string[] {
  const joins = delimiter !== '' && delimiter !== ' ';
  return names.map((name) => {
    const cased = lowercase ? name.toLowerCase() : name;
    // A replacer function keeps "$&" and the like in a delimiter literal.
    return joins ? cased.replace(/\s+/g, () => delimiter) : cased;
  });
}
