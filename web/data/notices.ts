import { notify } from '@/kit/notify';
import { errorMessage } from './libraryMutation';

/** The failure notice of a library write: its prefix, then the error's own message. */
export function notifyFailure(prefix: string, error: unknown, fallback?: string): void {
  notify.error(`${prefix}${errorMessage(error, fallback)}`);
}
