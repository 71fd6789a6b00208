import fs from 'node:fs';
// The page reads the rows with this shape, so both sides take it from one place.
import type { ProviderModel } from '../../web/ai/providerModels';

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
