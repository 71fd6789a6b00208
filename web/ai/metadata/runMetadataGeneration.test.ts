import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { Fragment } from '@/data/snippetTypes';
import { notify } from '@/kit/notify';
import { buildFragment, buildSnippet } from '@/testSupport/snippetFixtures';
import { RunMarks } from '../runMarks';
import type { ProviderModel } from '../providerModels';
import {
  runMetadataGeneration,
  type MetadataBackend,
  type MetadataRunInput,
} from './runMetadataGeneration';

vi.mock('@/kit/notify', () => import('@/testSupport/notifyMock'));

function fragment(id: string, index: number, extra: Partial<Fragment> = {}): Fragment {
  return buildFragment({
    id,
    snippetId: 's-1',
    title: `Part ${index}`,
    content: `const v${index} = ${index};`,
    language: 'javascript',
    orderIndex: index,
    ...extra,
  });
}

const snippet = buildSnippet({
  id: 's-1',
  title: 'Old title',
  description: 'Old description',
  fragments: [fragment('f-1', 0), fragment('f-2', 1), fragment('f-3', 2, { language: 'python' })],
  tags: [
    { id: 't-1', name: 'alpha', color: null },
    { id: 't-2', name: 'beta', color: null },
  ],
  folderId: 'fo-2',
});

const folders = [
  { id: 'fo-1', name: 'Apps', icon: null, parent_id: null, user_id: 'u' },
  { id: 'fo-2', name: 'Work', icon: null, parent_id: null, user_id: 'u' },
];
const tags = [
  { id: 't-1', name: 'alpha', color: null, user_id: 'u' },
  { id: 't-2', name: 'beta', color: null, user_id: 'u' },
];

type Answer = { data: unknown; error: unknown };

function fakeBackend(answer: Answer | (() => Promise<Answer>), user: unknown = { id: 'u' }) {
  const invoke = vi.fn<
    (name: string, options: { body: Record<string, unknown> }) => Promise<Answer>
  >(typeof answer === 'function' ? answer : async () => answer);
  const backend = {
    auth: { getUser: vi.fn(async () => ({ data: { user }, error: null })) },
    functions: { invoke },
  } as unknown as MetadataBackend;
  return { backend, invoke };
}

function input(extra: Partial<MetadataRunInput> = {}): MetadataRunInput {
  return {
    snippet,
    folders,
    tags,
    lowercaseTags: true,
    tagDelimiter: '-',
    model: undefined,
    onUpdateMetadata: vi.fn(async () => {}),
    ...extra,
  };
}

const answer = {
  title: 'Counter helpers',
  description: 'Keeps counts.',
  tags: ['State Management', 'Data Structures'],
  folder: 'Utilities',
  fragmentTitles: ['First', null],
  fragmentLanguages: ['typescript', 'typescript', 'python', 'extra'],
};

beforeEach(() => {
  vi.clearAllMocks();
  vi.spyOn(console, 'log').mockImplementation(() => {});
  vi.spyOn(console, 'error').mockImplementation(() => {});
});

describe('runMetadataGeneration', () => {
  it('sends the snippet with its options and the fallback model, and hands over the styled result', async () => {
    const { backend, invoke } = fakeBackend({ data: answer, error: null });
    const run = input();
    await runMetadataGeneration(run, new RunMarks().start(), backend);

    const body = invoke.mock.calls[0]![1].body;
    expect(invoke.mock.calls[0]![0]).toBe('generate-metadata');
    expect(body).toMatchObject({
      fragments: snippet.fragments,
      currentTitle: 'Old title',
      currentDescription: 'Old description',
      folderOptions: [
        { id: 'fo-1', name: 'Apps' },
        { id: 'fo-2', name: 'Work' },
      ],
      tagOptions: [
        { id: 't-1', name: 'alpha' },
        { id: 't-2', name: 'beta' },
      ],
      model: 'gpt-4o-mini',
      provider: 'openai',
    });
    expect(body.languageOptions).toContain('typescript');
    expect(run.onUpdateMetadata).toHaveBeenCalledTimes(1);
    expect(run.onUpdateMetadata).toHaveBeenCalledWith({
      title: 'Counter helpers',
      description: 'Keeps counts.',
      tags: ['state-management', 'data-structures'],
      folder: 'Utilities',
      // Two titles reach two fragments only; a null entry stays null; extra languages are dropped.
      fragmentTitles: { 'f-1': 'First', 'f-2': null },
      fragmentLanguages: { 'f-1': 'typescript', 'f-2': 'typescript', 'f-3': 'python' },
    });
    expect(notify.success).toHaveBeenCalledWith(
      'Metadata generated successfully!',
      expect.objectContaining({ action: expect.objectContaining({ label: 'Undo' }) }),
    );
  });

  it('sends the catalogue metadata model when there is one', async () => {
    const { backend, invoke } = fakeBackend({ data: answer, error: null });
    const model = { provider: 'anthropic', model_id: 'haiku' } as ProviderModel;
    await runMetadataGeneration(input({ model }), new RunMarks().start(), backend);
    expect(invoke.mock.calls[0]![1].body).toMatchObject({ model: 'haiku', provider: 'anthropic' });
  });

  it('Undo hands back the record the run started with', async () => {
    const { backend } = fakeBackend({ data: answer, error: null });
    const run = input();
    await runMetadataGeneration(run, new RunMarks().start(), backend);
    const options = vi.mocked(notify.success).mock.calls[0]![1]!;
    options.action!.onClick();
    expect(run.onUpdateMetadata).toHaveBeenLastCalledWith({
      restore: true,
      title: 'Old title',
      description: 'Old description',
      tags: ['alpha', 'beta'],
      folder: 'Work',
      fragmentTitles: { 'f-1': 'Part 0', 'f-2': 'Part 1', 'f-3': 'Part 2' },
      fragmentLanguages: { 'f-1': 'javascript', 'f-2': 'javascript', 'f-3': 'python' },
    });
    await vi.waitFor(() => expect(notify.info).toHaveBeenCalledWith('Metadata changes undone'));
  });

  it('Undo empties the fields that were empty, and says it undid only once its writes are stored', async () => {
    const { backend } = fakeBackend({ data: answer, error: null });
    const run = input({
      snippet: { ...snippet, description: null, folderId: null, tags: [] },
    });
    await runMetadataGeneration(run, new RunMarks().start(), backend);
    vi.mocked(run.onUpdateMetadata).mockRejectedValueOnce(new Error('write failed'));
    const undo = vi.mocked(notify.success).mock.calls[0]![1]!.action!;
    undo.onClick();
    expect(vi.mocked(run.onUpdateMetadata).mock.lastCall![0]).toMatchObject({
      restore: true,
      description: '',
      folder: null,
      tags: [],
    });
    await vi.waitFor(() => expect(console.error).toHaveBeenCalled());
    expect(notify.info).not.toHaveBeenCalledWith('Metadata changes undone');
  });

  it('the snapshot holds only the fields the answer changes', async () => {
    const { backend } = fakeBackend({ data: { title: 'Only' }, error: null });
    const run = input();
    await runMetadataGeneration(run, new RunMarks().start(), backend);
    vi.mocked(notify.success).mock.calls[0]![1]!.action!.onClick();
    expect(vi.mocked(run.onUpdateMetadata).mock.lastCall![0]).toEqual({
      restore: true,
      title: 'Old title',
    });
  });

  it('leaves the folder out of the snapshot when the snippet’s folder is not in the list', async () => {
    const { backend } = fakeBackend({ data: answer, error: null });
    const run = input({ snippet: { ...snippet, folderId: 'gone', tags: [] } });
    await runMetadataGeneration(run, new RunMarks().start(), backend);
    vi.mocked(notify.success).mock.calls[0]![1]!.action!.onClick();
    const snapshot = vi.mocked(run.onUpdateMetadata).mock.lastCall![0];
    expect(snapshot).not.toHaveProperty('folder');
    expect(snapshot.tags).toEqual([]);
  });

  it('keeps answer fields it lacks absent and an empty title list out', async () => {
    const { backend } = fakeBackend({ data: { title: 'Only', fragmentTitles: [] }, error: null });
    const run = input({ lowercaseTags: false, tagDelimiter: '_' });
    await runMetadataGeneration(run, new RunMarks().start(), backend);
    expect(run.onUpdateMetadata).toHaveBeenCalledWith({ title: 'Only' });
  });

  it.each([
    [
      'a failed call',
      { data: null, error: new Error('Edge Function returned a non-2xx status code') },
      'Failed to generate metadata: Edge Function returned a non-2xx status code',
    ],
    [
      'an answer with error',
      { data: { error: 'Model overloaded' }, error: null },
      'Failed to generate metadata: Model overloaded',
    ],
    [
      'no answer body',
      { data: '', error: null },
      'Failed to generate metadata: The metadata function sent no answer',
    ],
    [
      'a text answer',
      { data: 'oops', error: null },
      'Failed to generate metadata: The metadata function sent no answer',
    ],
  ])('reports %s and applies nothing', async (_case, reply, message) => {
    const { backend } = fakeBackend(reply);
    const run = input();
    await runMetadataGeneration(run, new RunMarks().start(), backend);
    expect(notify.error).toHaveBeenCalledWith(message);
    expect(console.error).toHaveBeenCalledWith('Error generating metadata:', expect.anything());
    expect(run.onUpdateMetadata).not.toHaveBeenCalled();
    expect(notify.success).not.toHaveBeenCalled();
  });

  it('asks for a signed-in user before it sends anything', async () => {
    const { backend, invoke } = fakeBackend({ data: answer, error: null }, null);
    await runMetadataGeneration(input(), new RunMarks().start(), backend);
    expect(notify.error).toHaveBeenCalledWith('You must be logged in to generate metadata');
    expect(invoke).not.toHaveBeenCalled();
  });
});

describe('cancelling a metadata run', () => {
  it('sends nothing when cancelled before the call', async () => {
    const { backend, invoke } = fakeBackend({ data: answer, error: null });
    const marks = new RunMarks();
    const mark = marks.start();
    const running = runMetadataGeneration(input(), mark, backend);
    marks.cancelLatest();
    await running;
    expect(invoke).not.toHaveBeenCalled();
  });

  it('drops a late answer, even a failed one, while a newer run applies its own', async () => {
    let releaseFirst!: (answer: Answer) => void;
    const first = fakeBackend(() => new Promise<Answer>((resolve) => (releaseFirst = resolve)));
    const marks = new RunMarks();
    const firstRun = input();
    const firstDone = runMetadataGeneration(firstRun, marks.start(), first.backend);
    await vi.waitFor(() => expect(first.invoke).toHaveBeenCalled());
    marks.cancelLatest();

    const second = fakeBackend({ data: { title: 'Second' }, error: null });
    const secondRun = input();
    await runMetadataGeneration(secondRun, marks.start(), second.backend);
    expect(secondRun.onUpdateMetadata).toHaveBeenCalledWith({ title: 'Second' });

    releaseFirst({ data: null, error: new Error('late failure') });
    await firstDone;
    expect(firstRun.onUpdateMetadata).not.toHaveBeenCalled();
    expect(notify.error).not.toHaveBeenCalled();
    expect(console.error).not.toHaveBeenCalled();
    expect(notify.success).toHaveBeenCalledTimes(1);
  });
});
