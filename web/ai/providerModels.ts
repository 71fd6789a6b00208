/** One row of the backend's AI model catalogue, with the field names the backend sends. */
export interface ProviderModel {
  provider: string;
  model_id: string;
  display_name: string;
  is_provider_default: boolean;
  is_code_generation_default: boolean;
  is_metadata_generation_default: boolean;
  /** Read by nobody on the page: the chat sends no model. */
  is_chat_generation_default: boolean;
}

const PROVIDER_LABELS: Record<string, string> = {
  openai: 'OpenAI',
  anthropic: 'Anthropic',
  fireworks: 'Fireworks',
  google: 'Google',
  perplexity: 'Perplexity',
};

/** The label shown for a provider id; an id we have no label for is shown as it stands. */
export function providerDisplayName(provider: string): string {
  return Object.hasOwn(PROVIDER_LABELS, provider) ? PROVIDER_LABELS[provider]! : provider;
}

/** The catalogue's rows of one provider, in catalogue order. */
export function modelsOfProvider(
  models: readonly ProviderModel[],
  provider: string,
): ProviderModel[] {
  return models.filter((model) => model.provider === provider);
}

/** A provider's marked default, else its first row, else none. */
export function defaultModelOf(
  models: readonly ProviderModel[],
  provider: string,
): ProviderModel | undefined {
  const own = modelsOfProvider(models, provider);
  return own.find((model) => model.is_provider_default) ?? own[0];
}

/** Each provider of the catalogue once, in the order of its first row. */
export function catalogueProviders(models: readonly ProviderModel[]): string[] {
  return [...new Set(models.map((model) => model.provider))];
}
