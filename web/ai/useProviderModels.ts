import { useCallback, useEffect, useMemo, useState } from 'react';
import { backendClient } from '@/store/backendClient';
import { defaultModelOf, modelsOfProvider, type ProviderModel } from './providerModels';

export interface ProviderModelsState {
  models: ProviderModel[];
  isLoading: boolean;
  error: string | null;
  defaultCodeModel: ProviderModel | undefined;
  defaultMetadataModel: ProviderModel | undefined;
  getProviderModels: (provider: string) => ProviderModel[];
  getDefaultModel: (provider: string) => ProviderModel | undefined;
}

export const MODELS_LOAD_FAILED = 'Failed to load provider models';

/**
 * The AI model catalogue, loaded once per user of the hook (no shared cache, no reload). A failed
 * load leaves the list empty, so every default is none and callers fall back to their own.
 */
export function useProviderModels(): ProviderModelsState {
  const [models, setModels] = useState<ProviderModel[]>([]);
  const [isLoading, setIsLoading] = useState(true);
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    let active = true;
    void (async () => {
      try {
        const { data, error: callError } = await backendClient.rpc('get_available_models');
        if (!active) return;
        if (callError) {
          console.error('Error fetching provider models:', callError);
          setError(MODELS_LOAD_FAILED);
        } else {
          setModels(Array.isArray(data) ? (data as ProviderModel[]) : []);
        }
      } catch (thrown) {
        if (!active) return;
        console.error('Error fetching provider models:', thrown);
        setError(thrown instanceof Error && thrown.message ? thrown.message : MODELS_LOAD_FAILED);
      }
      if (active) setIsLoading(false);
    })();
    return () => {
      active = false;
    };
  }, []);

  const getProviderModels = useCallback(
    (provider: string) => modelsOfProvider(models, provider),
    [models],
  );
  const getDefaultModel = useCallback(
    (provider: string) => defaultModelOf(models, provider),
    [models],
  );

  return useMemo(
    () => ({
      models,
      isLoading,
      error,
      defaultCodeModel: models.find((model) => model.is_code_generation_default),
      defaultMetadataModel: models.find((model) => model.is_metadata_generation_default),
      getProviderModels,
      getDefaultModel,
    }),
    [models, isLoading, error, getProviderModels, getDefaultModel],
  );
}
