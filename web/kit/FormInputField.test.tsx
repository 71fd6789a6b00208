import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { Mail } from 'lucide-react';
import type { ReactNode } from 'react';
import { useForm } from 'react-hook-form';
import { describe, expect, it, vi } from 'vitest';
import { Form } from './Form';
import { FormInputField } from './FormInputField';

interface ContactFormProps {
  onSubmit: (values: { email: string }) => void;
  withMessage?: boolean;
  labelAside?: ReactNode;
}

function ContactForm({ onSubmit, withMessage, labelAside }: ContactFormProps) {
  const form = useForm({ defaultValues: { email: 'ada@example.com' } });
  return (
    <Form {...form}>
      <form onSubmit={form.handleSubmit(onSubmit)}>
        <FormInputField
          control={form.control}
          name="email"
          label="Email"
          labelAside={labelAside}
          icon={Mail}
          withMessage={withMessage}
          type="email"
          placeholder="Your email"
          className="font-mono"
        />
        <button type="submit">Save</button>
        <button type="button" onClick={() => form.setError('email', { message: 'Not this one' })}>
          Refuse
        </button>
      </form>
    </Form>
  );
}

describe('FormInputField', () => {
  it('binds the input to its field and passes the input props through', async () => {
    const user = userEvent.setup();
    const onSubmit = vi.fn();
    render(<ContactForm onSubmit={onSubmit} />);

    const input = screen.getByLabelText('Email');
    expect(input).toHaveValue('ada@example.com');
    expect(input).toHaveAttribute('type', 'email');
    expect(input).toHaveAttribute('placeholder', 'Your email');
    expect(input).toHaveClass('pl-9', 'font-mono');

    await user.clear(input);
    await user.type(input, 'grace@example.com');
    await user.click(screen.getByRole('button', { name: 'Save' }));
    expect(onSubmit).toHaveBeenCalledWith({ email: 'grace@example.com' }, expect.anything());
  });

  it('shows the validation message only when asked to', async () => {
    const user = userEvent.setup();
    const { unmount } = render(<ContactForm onSubmit={vi.fn()} withMessage />);
    await user.click(screen.getByRole('button', { name: 'Refuse' }));
    expect(screen.getByText('Not this one')).toHaveClass('text-destructive');
    expect(screen.getByLabelText('Email')).toHaveAttribute('aria-invalid', 'true');
    unmount();

    render(<ContactForm onSubmit={vi.fn()} />);
    await user.click(screen.getByRole('button', { name: 'Refuse' }));
    expect(screen.getByLabelText('Email')).toHaveAttribute('aria-invalid', 'true');
    expect(screen.queryByText('Not this one')).not.toBeInTheDocument();
  });

  it('puts the label on one line with its aside, also while the aside is hidden', () => {
    const { rerender } = render(
      <ContactForm onSubmit={vi.fn()} labelAside={<a href="#help">Help</a>} />,
    );
    const row = screen.getByText('Email').parentElement;
    expect(row).toHaveClass('flex', 'justify-between');
    expect(row).toContainElement(screen.getByRole('link', { name: 'Help' }));

    rerender(<ContactForm onSubmit={vi.fn()} labelAside={false} />);
    expect(screen.getByText('Email').parentElement).toHaveClass('flex', 'justify-between');

    rerender(<ContactForm onSubmit={vi.fn()} />);
    expect(screen.getByText('Email').parentElement).not.toHaveClass('flex');
  });
});
