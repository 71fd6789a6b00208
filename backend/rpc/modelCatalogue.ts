import fs from 'node:fs';

export interface ProviderModel {
  provider: string;
  model_id: string;
  display_name: string;
  is_provider_default: boolean;
  is_code_generation_default: boolean;
  is_metadata_generation_default: boolean;
  is_chat_generation_default: boolean;
}

let catalogue: ProviderModel[] | null = null;

/** The AI model catalogue the backend offers, kept as data beside this file. */
export function modelCatalogue(): ProviderModel[] {
  catalogue ??= JSON.parse(
    fs.readFileSync(new URL('./modelCatalogue.json', import.meta.url), 'utf8'),
  ) as ProviderModel[];
  return catalogue.map((model) => ({ ...model }));
}

export function findModel(provider: unknown, modelId: unknown): ProviderModel | undefined {
  return modelCatalogue().find(
    (model) => model.provider === provider && model.model_id === modelId,
  );
}
