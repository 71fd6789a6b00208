// Random bytes are drawn for many ids at once: one draw per id cost an import of 10,000 snippets
// (40,000 ids) seconds of the page's time.
const IDS_PER_DRAW = 256;
const HEX = Array.from({ length: 256 }, (_, byte) => byte.toString(16).padStart(2, '0'));

let drawn = new Uint8Array(0);
let used = 0;

/** A random version-4 UUID in lower-case 8-4-4-4-12 form, from the platform's cryptographic source. */
export function newId(): string {
  if (used + 16 > drawn.length) {
    drawn = crypto.getRandomValues(new Uint8Array(16 * IDS_PER_DRAW));
    used = 0;
  }
  const bytes = drawn.subarray(used, used + 16);
  used += 16;
  bytes[6] = (bytes[6]! & 0x0f) | 0x40;
  bytes[8] = (bytes[8]! & 0x3f) | 0x80;
  let hex = '';
  for (const byte of bytes) hex += HEX[byte];
  return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20)}`;
}
