export interface CreateSnippetInput {
  title?: string;
  description?: string;
  folder_id?: string | null;
  tags?: string[];
  status?: string;
}

export interface NewFragmentRecord {
  id: string;
  snippetId: string;
  title: string;
  content: string;
  language: string;
  orderIndex: number;
  user_id: string;
  updated_at: string;
  created_at: string;
}

export type CreateSnippetResult = CreateSnippetInput & {
  id: string;
  fragments: [NewFragmentRecord];
};

export interface UpdateSnippetInput {
  id: string;
  title?: string | null;
  description?: string | null;
  folder_id?: string | null;
  tags?: string[] | null;
  status?: string | null;
  context?: string | null;
}

export interface FavoriteInput {
  id: string;
  isFavorite: boolean;
}

export interface SharingInput {
  id: string;
  isShared: boolean;
}

export interface CreateFragmentInput {
  snippetId: string;
  title: string;
  content?: string;
  language?: string;
}

export interface CreateFragmentResult {
  id: string;
  snippetId: string;
  title: string;
  content: string | undefined;
  language: string | undefined;
  orderIndex: number;
}

export interface UpdateFragmentInput {
  id: string;
  snippetId: string;
  title?: string | null;
  content?: string | null;
  language?: string | null;
}

export interface DeleteFragmentInput {
  id: string;
  snippetId: string;
}

export interface FragmentsOrderInput {
  snippetId: string;
  fragmentIds: string[];
}
