/** What the next REST write answers instead of running, as set by the test controls. */
export interface WriteFailure {
  network: boolean;
  status: number;
  code: string;
  message: string;
}

function statusForCode(code: string): number {
  if (code === '23505') return 409;
  if (code === '42501') return 403;
  if (code === 'PGRST116') return 406;
  if (code === 'PGRST303' || code === 'PGRST301') return 401;
  if (/^(22|23)/.test(code)) return 400;
  if (/^(08|53|57)/.test(code)) return 503;
  return 400;
}

export class WriteFailures {
  private skip = 0;
  private remaining = 0;
  private failure: WriteFailure | null = null;

  /** The next `count` writes fail, after `skip` writes that still go through. */
  arm(input: {
    count?: unknown;
    skip?: unknown;
    code?: unknown;
    status?: unknown;
    message?: unknown;
    network?: unknown;
  }): WriteFailure {
    const count = Number(input.count ?? 1);
    const skip = Number(input.skip ?? 0);
    if (!Number.isInteger(count) || count < 0)
      throw new Error('count must be a non-negative integer');
    if (!Number.isInteger(skip) || skip < 0) throw new Error('skip must be a non-negative integer');
    const code = typeof input.code === 'string' ? input.code : 'XX000';
    const status = input.status === undefined ? statusForCode(code) : Number(input.status);
    if (!Number.isInteger(status) || status < 100 || status > 599)
      throw new Error('status must be an HTTP status');
    this.skip = skip;
    this.remaining = count;
    this.failure = {
      network: input.network === true,
      code,
      status,
      message: typeof input.message === 'string' ? input.message : `Simulated failure ${code}`,
    };
    return this.failure;
  }

  /** The failure for this write, if one is armed; counts it down. */
  take(): WriteFailure | null {
    if (this.remaining <= 0 || !this.failure) return null;
    if (this.skip > 0) {
      this.skip -= 1;
      return null;
    }
    this.remaining -= 1;
    return this.failure;
  }

  reset(): void {
    this.skip = 0;
    this.remaining = 0;
    this.failure = null;
  }
}
