/** Metadata handed to the detail view by the AI run, and its undo snapshot; every field optional. */
export interface MetadataUpdate {
  title?: string | null;
  description?: string | null;
  /** Tag names, not ids, in order. */
  tags?: string[] | null;
  /** A folder name, not an id. */
  folder?: string | null;
  /** New title per fragment id. */
  fragmentTitles?: Record<string, string | null> | null;
  /** New language per fragment id, stored as given. */
  fragmentLanguages?: Record<string, string | null> | null;
  /**
   * An Undo snapshot: every field it holds is written as it stands, empty ones included (a
   * description, tags or folder that were empty before the run become empty again).
   */
  restore?: boolean;
}
