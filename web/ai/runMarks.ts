/** One AI run's cancel mark. The backend call is never aborted; the run looks at its mark instead. */
export interface RunMark {
  readonly cancelled: boolean;
}

interface MutableMark {
  cancelled: boolean;
}

/**
 * Hands out a fresh mark per run and cancels only the newest one, so a cancelled run that answers
 * late finds its own mark set while a run started after it goes on untouched.
 */
export class RunMarks {
  private latest: MutableMark | null = null;

  start(): RunMark {
    this.latest = { cancelled: false };
    return this.latest;
  }

  cancelLatest(): void {
    if (this.latest) this.latest.cancelled = true;
  }

  /** Whether no newer run has started since this one. */
  isLatest(mark: RunMark): boolean {
    return mark === this.latest;
  }
}
