import { notify } from '@/kit/notify';
import { fitsOneUpload, MAX_REQUEST_BODY_BYTES } from '@/store/uploadLimit';

const NOTICE_ID = 'fragment-too-large';

/**
 * True, with a notice, when the text is larger than the backend accepts: such a write could
 * never upload and would only wait in the queue, so it is not made. Every further keystroke on
 * the same text replaces the one notice.
 */
export function refuseOversizedContent(content: string): boolean {
  if (fitsOneUpload(content)) return false;
  const megabytes = Math.floor(MAX_REQUEST_BODY_BYTES / (1024 * 1024));
  notify.error('Fragment too large to save', {
    id: NOTICE_ID,
    description: `The backend accepts up to ${megabytes} MB per fragment; this change was not saved.`,
  });
  return true;
}
