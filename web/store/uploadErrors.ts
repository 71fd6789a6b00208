// Codes that no retry can fix: class 22 (invalid data), class 23 (integrity) and a refused
// row-level policy. A transaction failing with one of them is dropped from the upload queue.
export const fatalUploadErrorCodes: RegExp[] = [/^22...$/, /^23...$/, /^42501$/];

export function isFatalUploadError(error: unknown): boolean {
  const code = (error as { code?: unknown } | null)?.code;
  return typeof code === 'string' && fatalUploadErrorCodes.some((pattern) => pattern.test(code));
}
