import type { LucideIcon } from 'lucide-react';
import type { ComponentProps, ReactNode } from 'react';
import type { Control, FieldPath, FieldValues } from 'react-hook-form';
import { FormControl, FormField, FormItem, FormLabel, FormMessage } from './Form';
import { Input } from './Input';
import { mergeClassNames } from './mergeClassNames';

type BoundInputProps = Omit<
  ComponentProps<typeof Input>,
  'name' | 'value' | 'defaultValue' | 'onChange' | 'onBlur' | 'ref'
>;

export interface FormInputFieldProps<
  TFieldValues extends FieldValues,
  TName extends FieldPath<TFieldValues>,
> extends BoundInputProps {
  control: Control<TFieldValues>;
  name: TName;
  label: ReactNode;
  /**
   * Set beside the label on one line. Passing it at all, even as `false`, puts the label on
   * that line, so a form that hides the aside in one mode keeps the same spacing in both.
   */
  labelAside?: ReactNode;
  /** Drawn inside the input's leading edge. */
  icon?: LucideIcon;
  /** Shows the field's validation message under the input. */
  withMessage?: boolean;
}

/** A labelled text input bound to one field of the surrounding form. */
export function FormInputField<
  TFieldValues extends FieldValues,
  TName extends FieldPath<TFieldValues>,
>({
  control,
  name,
  label,
  labelAside,
  icon: Icon,
  withMessage = false,
  className,
  ...inputProps
}: FormInputFieldProps<TFieldValues, TName>) {
  return (
    <FormField
      control={control}
      name={name}
      render={({ field }) => {
        const input = (
          <FormControl>
            <Input
              {...field}
              {...inputProps}
              className={Icon ? mergeClassNames('pl-9', className) : className}
            />
          </FormControl>
        );
        return (
          <FormItem>
            {labelAside === undefined ? (
              <FormLabel>{label}</FormLabel>
            ) : (
              <div className="flex items-center justify-between">
                <FormLabel>{label}</FormLabel>
                {labelAside}
              </div>
            )}
            {Icon ? (
              <div className="relative">
                <Icon
                  className="absolute left-3 top-1/2 h-4 w-4 -translate-y-1/2 text-muted-foreground"
                  aria-hidden
                />
                {input}
              </div>
            ) : (
              input
            )}
            {withMessage && <FormMessage />}
          </FormItem>
        );
      }}
    />
  );
}
