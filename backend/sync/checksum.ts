import crypto from 'node:crypto';

/** A stable unsigned 32-bit checksum of one operation's content. */
export function opChecksum(parts: readonly (string | number | null)[]): number {
  const digest = crypto.createHash('sha256').update(JSON.stringify(parts)).digest();
  return digest.readUInt32BE(0);
}

/** The wrapping 32-bit sum the sync client compares per bucket. */
export function addChecksums(a: number, b: number): number {
  return (a + b) >>> 0;
}
