import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from '@/kit/Select';
import { mergeClassNames } from '@/kit/mergeClassNames';
import { languageOptionList } from './languageOptions';

export interface LanguageSelectProps {
  value: string | null | undefined;
  onValueChange: (value: string) => void;
  disabled?: boolean;
  placeholder?: string;
  className?: string;
}

/** A choice among the snippet languages, listed by label; reports the value, never the label. */
export function LanguageSelect({
  value,
  onValueChange,
  disabled = false,
  placeholder = 'Language',
  className,
}: LanguageSelectProps) {
  // A stored value outside the table shows the placeholder rather than nothing at all.
  const known = languageOptionList.some((option) => option.value === value);
  return (
    <Select value={known ? value! : ''} onValueChange={onValueChange} disabled={disabled}>
      <SelectTrigger
        aria-label="Language"
        className={mergeClassNames('h-7 w-32 bg-background text-xs', className)}
      >
        <SelectValue placeholder={known || !value ? placeholder : value} />
      </SelectTrigger>
      <SelectContent className="max-h-[40vh]">
        {languageOptionList.map((option) => (
          <SelectItem key={option.value} value={option.value}>
            {option.label}
          </SelectItem>
        ))}
      </SelectContent>
    </Select>
  );
}
