/** The desktop app's address for a finished browser sign-in: its query goes along unchanged. */
export function returningUrl(search: string): string {
  return `tavrin://auth/callback${search}`;
}

/** Sends the browser to an address; a seam for tests, since pages cannot fake their location. */
export const browserLocation = {
  assign(url: string): void {
    window.location.assign(url);
  },
};
