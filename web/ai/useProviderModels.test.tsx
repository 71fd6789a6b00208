import { renderHook, waitFor } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { providerDisplayName, type ProviderModel } from './providerModels';
import { providerModelRow } from './testSupport/providerModelRow';
import { useProviderModels } from './useProviderModels';

const rpc = vi.fn();
vi.mock('@/store/backendClient', () => ({
  backendClient: { rpc: (...args: unknown[]) => rpc(...args) },
}));

// Display names unlike the ids, so a test can tell which of the two it is shown.
function row(
  provider: string,
  model_id: string,
  marks: Partial<ProviderModel> = {},
): ProviderModel {
  return providerModelRow(provider, model_id, { display_name: model_id.toUpperCase(), ...marks });
}

async function loaded() {
  const hook = renderHook(() => useProviderModels());
  await waitFor(() => expect(hook.result.current.isLoading).toBe(false));
  return hook.result.current;
}

beforeEach(() => {
  rpc.mockReset();
  vi.spyOn(console, 'error').mockImplementation(() => {});
});

describe('useProviderModels', () => {
  it('loads the catalogue once through the remote procedure and answers its defaults', async () => {
    const catalogue = [
      row('openai', 'mini', { is_metadata_generation_default: true }),
      row('openai', 'big'),
      row('anthropic', 'haiku'),
      row('anthropic', 'sonnet', { is_provider_default: true, is_code_generation_default: true }),
      row('fireworks', 'llama', {
        is_code_generation_default: true,
        is_metadata_generation_default: true,
      }),
    ];
    rpc.mockResolvedValue({ data: catalogue, error: null });
    const hook = renderHook(() => useProviderModels());
    expect(hook.result.current.isLoading).toBe(true);
    expect(hook.result.current.models).toEqual([]);
    await waitFor(() => expect(hook.result.current.isLoading).toBe(false));
    const state = hook.result.current;

    expect(rpc).toHaveBeenCalledTimes(1);
    expect(rpc).toHaveBeenCalledWith('get_available_models');
    expect(state.error).toBeNull();
    expect(state.models).toEqual(catalogue);
    // The first of two marked rows wins.
    expect(state.defaultCodeModel?.model_id).toBe('sonnet');
    expect(state.defaultMetadataModel?.model_id).toBe('mini');
    expect(state.getProviderModels('anthropic').map((m) => m.model_id)).toEqual([
      'haiku',
      'sonnet',
    ]);
    expect(state.getProviderModels('google')).toEqual([]);
    // A marked provider default wins; without one the provider's first row; without rows none.
    expect(state.getDefaultModel('anthropic')?.model_id).toBe('sonnet');
    expect(state.getDefaultModel('openai')?.model_id).toBe('mini');
    expect(state.getDefaultModel('google')).toBeUndefined();
  });

  it('answers no defaults for a catalogue without marks or rows', async () => {
    rpc.mockResolvedValue({ data: [row('openai', 'a'), row('openai', 'b')], error: null });
    const marked = await loaded();
    expect(marked.defaultCodeModel).toBeUndefined();
    expect(marked.defaultMetadataModel).toBeUndefined();
    expect(marked.getDefaultModel('openai')?.model_id).toBe('a');

    rpc.mockResolvedValue({ data: null, error: null });
    const empty = await loaded();
    expect(empty.models).toEqual([]);
    expect(empty.error).toBeNull();
  });

  it.each([
    [
      'a failed call',
      () => rpc.mockResolvedValue({ data: null, error: { message: 'boom' } }),
      'Failed to load provider models',
    ],
    ['a thrown exception', () => rpc.mockRejectedValue(new Error('Network down')), 'Network down'],
  ])('keeps the catalogue empty after %s and says why', async (_case, arrange, message) => {
    arrange();
    const state = await loaded();
    expect(state.models).toEqual([]);
    expect(state.error).toBe(message);
    expect(state.defaultCodeModel).toBeUndefined();
    expect(state.getProviderModels('openai')).toEqual([]);
    expect(console.error).toHaveBeenCalledWith(
      'Error fetching provider models:',
      expect.anything(),
    );
  });
});

describe('providerDisplayName', () => {
  it.each([
    ['openai', 'OpenAI'],
    ['anthropic', 'Anthropic'],
    ['fireworks', 'Fireworks'],
    ['google', 'Google'],
    ['perplexity', 'Perplexity'],
    ['mistral', 'mistral'],
    ['toString', 'toString'],
  ])('labels %s as %s', (id, label) => expect(providerDisplayName(id)).toBe(label));
});
