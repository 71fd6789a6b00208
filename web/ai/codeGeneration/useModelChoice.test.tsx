import { act, renderHook } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { defaultModelOf, modelsOfProvider, type ProviderModel } from '../providerModels';
import { providerModelRow as row } from '../testSupport/providerModelRow';
import type { ProviderModelsState } from '../useProviderModels';
import { useModelChoice } from './useModelChoice';

function catalogue(models: ProviderModel[], isLoading = false): ProviderModelsState {
  return {
    models,
    isLoading,
    error: null,
    defaultCodeModel: models.find((m) => m.is_code_generation_default),
    defaultMetadataModel: undefined,
    getProviderModels: (provider) => modelsOfProvider(models, provider),
    getDefaultModel: (provider) => defaultModelOf(models, provider),
  };
}

const rows = [
  row('openai', 'mini', { is_provider_default: true }),
  row('anthropic', 'haiku', { is_provider_default: true }),
  row('anthropic', 'sonnet', { is_code_generation_default: true }),
  row('google', 'flash'),
  row('google', 'pro'),
];

describe('useModelChoice', () => {
  it('takes the provider of the code default and that provider’s own default model', () => {
    const hook = renderHook((state: ProviderModelsState) => useModelChoice(state), {
      initialProps: catalogue([], true),
    });
    expect(hook.result.current).toMatchObject({ provider: 'fireworks', model: '' });
    hook.rerender(catalogue(rows));
    expect(hook.result.current).toMatchObject({ provider: 'anthropic', model: 'haiku' });

    // Another provider brings its default, else its first model; a picked model is taken as is.
    act(() => hook.result.current.chooseProvider('google'));
    expect(hook.result.current).toMatchObject({ provider: 'google', model: 'flash' });
    act(() => hook.result.current.chooseModel('pro'));
    expect(hook.result.current).toMatchObject({ provider: 'google', model: 'pro' });
  });

  it('falls back to the first row without a code default, and to fireworks without rows', () => {
    const unmarked = rows.map((r) => ({ ...r, is_code_generation_default: false }));
    expect(renderHook(() => useModelChoice(catalogue(unmarked))).result.current).toMatchObject({
      provider: 'openai',
      model: 'mini',
    });
    expect(renderHook(() => useModelChoice(catalogue([]))).result.current).toMatchObject({
      provider: 'fireworks',
      model: '',
    });
  });
});
