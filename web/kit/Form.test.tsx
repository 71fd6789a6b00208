import { render, renderHook, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useForm } from 'react-hook-form';
import { describe, expect, it, vi } from 'vitest';
import {
  Form,
  FormControl,
  FormField,
  FormItem,
  FormLabel,
  FormMessage,
  useFormField,
} from './Form';
import { Input } from './Input';

function ProfileNameForm({ onSubmit }: { onSubmit: (values: { first_name: string }) => void }) {
  const form = useForm({ defaultValues: { first_name: '' } });
  return (
    <Form {...form}>
      <form onSubmit={form.handleSubmit(onSubmit)}>
        <FormField
          control={form.control}
          name="first_name"
          rules={{ required: 'First name is required' }}
          render={({ field }) => (
            <FormItem>
              <FormLabel>First Name</FormLabel>
              <FormControl>
                <Input placeholder="Your first name" {...field} />
              </FormControl>
              <FormMessage />
            </FormItem>
          )}
        />
        <button type="submit">Save Changes</button>
      </form>
    </Form>
  );
}

describe('form parts', () => {
  it('wire label, control and message together by the item id', async () => {
    const user = userEvent.setup();
    const onSubmit = vi.fn();
    render(<ProfileNameForm onSubmit={onSubmit} />);

    const field = screen.getByLabelText('First Name');
    expect(field.id).toMatch(/-form-item$/);
    expect(field).toHaveAttribute('aria-invalid', 'false');
    expect(field.getAttribute('aria-describedby')).toBe(`${field.id}-description`);
    expect(screen.queryByText('First name is required')).not.toBeInTheDocument();

    await user.click(screen.getByRole('button', { name: 'Save Changes' }));
    const message = await screen.findByText('First name is required');
    expect(onSubmit).not.toHaveBeenCalled();
    expect(field).toHaveAttribute('aria-invalid', 'true');
    expect(message.id).toBe(`${field.id}-message`);
    expect(field.getAttribute('aria-describedby')).toBe(
      `${field.id}-description ${field.id}-message`,
    );
    expect(message).toHaveClass('text-destructive');
    expect(screen.getByText('First Name')).toHaveClass('text-destructive');

    await user.type(field, 'Ada');
    expect(screen.queryByText('First name is required')).not.toBeInTheDocument();
    await user.click(screen.getByRole('button', { name: 'Save Changes' }));
    expect(onSubmit).toHaveBeenCalledWith({ first_name: 'Ada' }, expect.anything());
  });

  it('FormMessage shows its own children without an error, and nothing when both are empty', () => {
    function Hint({ text }: { text?: string }) {
      const form = useForm({ defaultValues: { email: '' } });
      return (
        <Form {...form}>
          <FormField
            control={form.control}
            name="email"
            render={() => (
              <FormItem>
                <FormMessage data-testid="message">{text}</FormMessage>
              </FormItem>
            )}
          />
        </Form>
      );
    }
    const { rerender } = render(<Hint text="We never share it" />);
    expect(screen.getByTestId('message')).toHaveTextContent('We never share it');
    rerender(<Hint />);
    expect(screen.queryByTestId('message')).not.toBeInTheDocument();
  });

  it('useFormField fails with its message outside a FormField', () => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    expect(() => renderHook(() => useFormField())).toThrow(
      'useFormField should be used within <FormField>',
    );
  });
});
