import { useQueryClient } from '@tanstack/react-query';
import { useMemo } from 'react';
import { notify } from '@/kit/notify';
import type { TagRow } from '@/store/appSchema';
import { requireOwnerId } from '@/store/ownerId';
import { useBackendConnector, usePowerSync } from '@/store/powerSyncContext';
import { useLiveQuery } from '@/store/useLiveQuery';
import { useLibraryMutation } from './libraryMutation';
import { libraryQueryOptions } from './liveQueryOptions';
import { newId } from './newId';
import { notifyFailure } from './notices';
import { snippetQueryKeys, tagQueryKey } from './queryKeys';
import { tagIdArray } from './snippetStatement';
import { randomTagColor } from './tagColors';

export type Tag = TagRow;

export interface CreateTagInput {
  name: string;
  color?: string | null;
  silent?: boolean;
}

export interface CreatedTag {
  id: string;
  name: string;
  color: string;
  userId: string;
  silent: boolean | undefined;
}

export interface UpdateTagInput {
  id: string;
  name: string;
  color: string;
}

export const DUPLICATE_TAG_MESSAGE = 'A tag with this name already exists';
export const EMPTY_TAG_NAME_MESSAGE = 'Tag name cannot be empty';

const NO_TAGS: Tag[] = [];

/** Whole-name comparison after lower-casing both; nothing is trimmed or folded further. */
function sameTagName(a: string | null, b: string): boolean {
  return (a ?? '').toLowerCase() === b.toLowerCase();
}

function withoutTagId(tagText: string | null, tagId: string): string {
  let ids: unknown;
  try {
    ids = JSON.parse(tagText ?? '[]');
  } catch {
    ids = [];
  }
  return JSON.stringify(Array.isArray(ids) ? ids.filter((id) => id !== tagId) : []);
}

/** The user's tags, by name, and their writes. Names are unique without regard to case. */
export function useTags() {
  const database = usePowerSync();
  const connector = useBackendConnector();
  const queryClient = useQueryClient();
  const query = useLiveQuery<TagRow>(
    tagQueryKey,
    'SELECT * FROM tags ORDER BY name',
    [],
    libraryQueryOptions,
  );

  // The duplicate test sees the tags loaded at the moment of the call.
  const loadedTags = () => queryClient.getQueryData<TagRow[]>(tagQueryKey) ?? [];
  const invalidateTags = () => void queryClient.invalidateQueries({ queryKey: tagQueryKey });

  const createTag = useLibraryMutation<CreateTagInput, CreatedTag>({
    run: async (input) => {
      if (typeof input.name !== 'string' || input.name.trim() === '')
        throw new Error(EMPTY_TAG_NAME_MESSAGE);
      if (loadedTags().some((tag) => sameTagName(tag.name, input.name)))
        throw new Error(DUPLICATE_TAG_MESSAGE);
      const ownerId = requireOwnerId(connector);
      const tag = {
        id: newId(),
        name: input.name,
        color: input.color || randomTagColor(),
        userId: ownerId,
      };
      await database.execute('INSERT INTO tags (id, name, color, user_id) VALUES (?, ?, ?, ?)', [
        tag.id,
        tag.name,
        tag.color,
        tag.userId,
      ]);
      return { ...tag, silent: input.silent };
    },
    onSuccess: (result) => {
      invalidateTags();
      if (result.silent !== true) notify.success('Tag added successfully');
      console.log('Tag added successfully:', result);
    },
    onError: (error) => {
      console.error('Error creating tag:', error);
      notifyFailure('Failed to create tag: ', error, 'Unknown error');
    },
  });

  const updateTag = useLibraryMutation<UpdateTagInput, UpdateTagInput>({
    run: async (input) => {
      if (
        input.name &&
        loadedTags().some((tag) => tag.id !== input.id && sameTagName(tag.name, input.name))
      ) {
        throw new Error(DUPLICATE_TAG_MESSAGE);
      }
      await database.execute('UPDATE tags SET name = ?, color = ? WHERE id = ?', [
        input.name,
        input.color,
        input.id,
      ]);
      return input;
    },
    onSuccess: () => {
      invalidateTags();
      notify.success('Tag updated successfully');
    },
    onError: (error) => {
      console.error('Error updating tag:', error);
      notifyFailure('Failed to update tag: ', error, 'Unknown error');
    },
  });

  const deleteTag = useLibraryMutation<string, string>({
    run: async (id) => {
      // Every snippet loses the id first (trashed ones too), one update each; then the tag goes.
      const carriers = await database.getAll<{ id: string; tags: string | null }>(
        `SELECT id, tags FROM snippets WHERE EXISTS ( SELECT 1 FROM json_each(${tagIdArray('tags')}) WHERE value = ? )`,
        [id],
      );
      for (const snippet of carriers) {
        await database.execute('UPDATE snippets SET tags = ? WHERE id = ?', [
          withoutTagId(snippet.tags, id),
          snippet.id,
        ]);
      }
      await database.execute('DELETE FROM tags WHERE id = ?', [id]);
      return id;
    },
    onSuccess: () => {
      invalidateTags();
      void queryClient.invalidateQueries({ queryKey: snippetQueryKeys.all });
      notify.success('Tag deleted successfully');
    },
    onError: (error) => {
      console.error('Error deleting tag:', error);
      notifyFailure('Failed to delete tag: ', error, 'Unknown error');
    },
  });

  const { data, isLoading, error, refetch } = query;
  // One object while nothing in it changed, so a view drawn from it is not drawn again for nothing.
  return useMemo(
    () => ({ tags: data ?? NO_TAGS, isLoading, error, createTag, updateTag, deleteTag, refetch }),
    [data, isLoading, error, createTag, updateTag, deleteTag, refetch],
  );
}
