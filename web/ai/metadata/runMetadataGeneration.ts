import { errorMessage } from '@/data/libraryMutation';
import type { Snippet } from '@/data/snippetTypes';
import type { Folder } from '@/data/useFolders';
import type { Tag } from '@/data/useTags';
import { notify } from '@/kit/notify';
import type { BackendClient } from '@/store/backendClient';
import type { MetadataUpdate } from '@/data/metadataUpdate';
import type { ProviderModel } from '../providerModels';
import type { RunMark } from '../runMarks';
import {
  metadataRequest,
  metadataResult,
  metadataSnapshot,
  type GenerateMetadataResponse,
} from './metadataRecords';
import { styleTagNames } from './tagNames';

export interface MetadataRunInput {
  /** The stored record as the header had it at the press. */
  snippet: Snippet;
  folders: readonly Folder[];
  tags: readonly Tag[];
  lowercaseTags: boolean;
  tagDelimiter: string;
  model: ProviderModel | undefined;
  onUpdateMetadata: (update: MetadataUpdate) => Promise<void>;
}

export type MetadataBackend = Pick<BackendClient, 'auth' | 'functions'>;

export const NO_ANSWER_MESSAGE = 'The metadata function sent no answer';

class RunFailure extends Error {}

/**
 * Asks the backend for the snippet's metadata and hands the result to the detail view, with an
 * Undo in the success notice. A cancelled run stops at its next look at the mark, silently.
 */
export async function runMetadataGeneration(
  input: MetadataRunInput,
  mark: RunMark,
  backend: MetadataBackend,
): Promise<void> {
  const { snippet } = input;
  try {
    const { data: userData } = await backend.auth.getUser();
    if (!userData.user) {
      notify.error('You must be logged in to generate metadata');
      return;
    }
    const request = metadataRequest(snippet, input.folders, input.tags, input.model);
    if (mark.cancelled) return;

    const { data, error } = await backend.functions.invoke<GenerateMetadataResponse>(
      'generate-metadata',
      { body: request },
    );
    if (mark.cancelled) return;
    if (error) throw error;
    if (!data || typeof data !== 'object' || Array.isArray(data))
      throw new RunFailure(NO_ANSWER_MESSAGE);
    if (data.error) throw new RunFailure(errorMessage(data.error));

    console.log('Metadata generation response:', data);
    console.log('Fragment titles in response:', data.fragmentTitles);
    console.log('Fragment languages in response:', data.fragmentLanguages);

    let tags: string[] | undefined;
    if (Array.isArray(data.tags)) {
      const names = data.tags.filter((name): name is string => typeof name === 'string');
      tags = styleTagNames(names, input.lowercaseTags, input.tagDelimiter);
      console.log('Processed tags:', tags);
    }
    if (mark.cancelled) return;

    const result = metadataResult(data, snippet.fragments, tags);
    const snapshot = metadataSnapshot(snippet, input.folders, result);
    console.log('Calling onUpdateMetadata with:', result);
    await input.onUpdateMetadata(result);

    notify.success('Metadata generated successfully!', {
      action: {
        label: 'Undo',
        // The notice follows the writes: a failed one has said so with its own notice.
        onClick: () =>
          void input.onUpdateMetadata(snapshot).then(
            () => notify.info('Metadata changes undone'),
            (error: unknown) => console.error('Failed to undo the metadata changes:', error),
          ),
      },
    });
  } catch (error) {
    console.error('Error generating metadata:', error);
    notify.error(`Failed to generate metadata: ${errorMessage(error)}`);
  }
}
