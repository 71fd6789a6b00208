/**
 * The largest request body the backend takes, in bytes: the stand-in refuses a larger one with
 * 413, and the page refuses to store a fragment whose upload would be larger.
 */
export const MAX_REQUEST_BODY_BYTES = 5 * 1024 * 1024;

// Room for the upload's other fields and its JSON framing.
const BODY_OVERHEAD_BYTES = 4 * 1024;
// A UTF-16 unit becomes at most 6 bytes of JSON text (a control character as \u001f).
const MAX_BYTES_PER_UNIT = 6;

/** Whether text stored in one column can still be uploaded in one request. */
export function fitsOneUpload(text: string, limit = MAX_REQUEST_BODY_BYTES): boolean {
  if (text.length * MAX_BYTES_PER_UNIT + BODY_OVERHEAD_BYTES <= limit) return true;
  return new TextEncoder().encode(JSON.stringify(text)).length + BODY_OVERHEAD_BYTES <= limit;
}
