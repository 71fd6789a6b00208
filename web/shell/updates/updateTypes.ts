export interface UpdateInfo {
  rid: number;
  currentVersion: string;
  version: string;
  date?: string | null;
  body?: string | null;
  rawJson: Record<string, unknown>;
}

export type UpdateDownloadEvent =
  | { event: 'Started'; data: { contentLength?: number | null } }
  | { event: 'Progress'; data: { chunkLength: number } }
  | { event: 'Finished'; data?: undefined };

export interface UpdateProgress {
  downloaded: number;
  total: number;
  status: '' | 'started' | 'downloading' | 'finished' | 'error';
}

export const initialUpdateProgress: UpdateProgress = { downloaded: 0, total: 0, status: '' };
