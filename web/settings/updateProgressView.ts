import type { UpdateProgress } from '@/shell/updates/updateTypes';

export interface UpdateProgressView {
  percent: number;
  downloading: boolean;
  finished: boolean;
  failed: boolean;
}

/** What the update dialog shows for a progress record; 0 % while no length is known. */
export function updateProgressView({
  downloaded,
  total,
  status,
}: UpdateProgress): UpdateProgressView {
  return {
    percent: total ? Math.round((downloaded / total) * 100) : 0,
    downloading: status === 'started' || status === 'downloading',
    finished: status === 'finished',
    failed: status === 'error',
  };
}
