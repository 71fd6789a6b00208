import { useState } from 'react';
import type { ProviderModelsState } from '../useProviderModels';

export const INITIAL_PROVIDER = 'fireworks';

/**
 * The panel's provider and model. Once the catalogue arrives the code-generation default picks the
 * provider (else the first row's) and the model is that provider's default; an empty or failed
 * catalogue leaves "fireworks" with no model.
 */
export function useModelChoice(catalogue: ProviderModelsState) {
  const [provider, setProvider] = useState(INITIAL_PROVIDER);
  const [model, setModel] = useState('');
  // The catalogue loads once per panel; its arrival settles the choice once.
  const [settled, setSettled] = useState(false);

  if (!catalogue.isLoading && !settled) {
    setSettled(true);
    const first = catalogue.defaultCodeModel ?? catalogue.models[0];
    if (first) {
      setProvider(first.provider);
      setModel(catalogue.getDefaultModel(first.provider)?.model_id ?? '');
    }
  }

  const chooseProvider = (next: string) => {
    setProvider(next);
    setModel(catalogue.getDefaultModel(next)?.model_id ?? '');
  };

  return { provider, model, chooseProvider, chooseModel: setModel };
}
