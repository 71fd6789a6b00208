let markPainted!: () => void;

/** Settles once the first screen after the session read has painted (marked by the routes). */
export const firstScreenPainted = new Promise<void>((resolve) => (markPainted = resolve));

export function markFirstScreenPainted(): void {
  markPainted();
}
