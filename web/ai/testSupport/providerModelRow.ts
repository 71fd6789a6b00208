import type { ProviderModel } from '../providerModels';

/** A catalogue row that is no default anywhere unless `marks` says so; named by its id. */
export function providerModelRow(
  provider: string,
  model_id: string,
  marks: Partial<ProviderModel> = {},
): ProviderModel {
  return {
    provider,
    model_id,
    display_name: model_id,
    is_provider_default: false,
    is_code_generation_default: false,
    is_metadata_generation_default: false,
    is_chat_generation_default: false,
    ...marks,
  };
}
