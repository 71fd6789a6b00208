import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from '@/kit/Select';
import { catalogueProviders, providerDisplayName } from '../providerModels';
import type { ProviderModelsState } from '../useProviderModels';

interface ModelPickerProps {
  catalogue: ProviderModelsState;
  provider: string;
  model: string;
  onProviderChange: (provider: string) => void;
  onModelChange: (model: string) => void;
}

/** The provider select and the model select over the catalogue. */
export function ModelPicker({
  catalogue,
  provider,
  model,
  onProviderChange,
  onModelChange,
}: ModelPickerProps) {
  const providers = catalogueProviders(catalogue.models);
  const models = catalogue.getProviderModels(provider);
  return (
    <>
      <Select value={providers.includes(provider) ? provider : ''} onValueChange={onProviderChange}>
        <SelectTrigger aria-label="Provider" className="h-8 w-32 text-xs">
          <SelectValue placeholder="Provider" />
        </SelectTrigger>
        <SelectContent>
          {providers.map((id) => (
            <SelectItem key={id} value={id}>
              {providerDisplayName(id)}
            </SelectItem>
          ))}
        </SelectContent>
      </Select>
      <Select
        value={models.some((row) => row.model_id === model) ? model : ''}
        onValueChange={onModelChange}
      >
        <SelectTrigger aria-label="Model" className="h-8 w-48 text-xs">
          <SelectValue placeholder="Select model" />
        </SelectTrigger>
        <SelectContent>
          {models.map((row) => (
            <SelectItem key={row.model_id} value={row.model_id}>
              {row.display_name}
            </SelectItem>
          ))}
        </SelectContent>
      </Select>
    </>
  );
}
