import { zodResolver } from '@hookform/resolvers/zod';
import { Mail, User } from 'lucide-react';
import { useEffect } from 'react';
import { useForm } from 'react-hook-form';
import { z } from 'zod';
import { useAuth, type UserProfile } from '@/accounts';
import { Button } from '@/kit/Button';
import { Form } from '@/kit/Form';
import { FormInputField } from '@/kit/FormInputField';
import { toast } from '@/kit/useToast';

const profileSchema = z.object({
  first_name: z.string().min(1, 'First name is required'),
  last_name: z.string().min(1, 'Last name is required'),
  email: z.email('Please enter a valid email'),
});

type ProfileValues = z.infer<typeof profileSchema>;

interface ProfileFormProps {
  defaultValues: UserProfile;
}

const FIELDS = [
  { name: 'first_name', label: 'First Name', placeholder: 'Your first name', Icon: User },
  { name: 'last_name', label: 'Last Name', placeholder: 'Your last name', Icon: User },
] as const;

/** The names of the signed-in user; the e-mail is shown, not edited. */
export function ProfileForm({ defaultValues }: ProfileFormProps) {
  const { user, profile, updateProfile } = useAuth();
  const form = useForm<ProfileValues>({
    resolver: zodResolver(profileSchema),
    defaultValues,
    mode: 'onSubmit',
    reValidateMode: 'onChange',
  });
  const { reset } = form;

  useEffect(() => {
    if (!profile) return;
    reset({
      first_name: profile.first_name,
      last_name: profile.last_name,
      email: profile.email || user?.email || '',
    });
  }, [profile, user, reset]);

  const onSubmit = async (values: ProfileValues) => {
    if (!user) {
      toast({
        title: 'Error',
        description: 'You must be logged in to update your profile',
        variant: 'destructive',
      });
      return;
    }
    const fail = (error: unknown) => {
      console.error('Error updating profile:', error);
      const message =
        error instanceof Error && error.message ? error.message : 'Failed to update profile';
      toast({ title: 'Error', description: message, variant: 'destructive' });
    };
    try {
      const { error } = await updateProfile(values.first_name, values.last_name);
      if (error) fail(error);
      else toast({ title: 'Success', description: 'Account settings saved' });
    } catch (error) {
      fail(error);
    }
  };

  const saving = form.formState.isSubmitting;
  return (
    <Form {...form}>
      <form onSubmit={form.handleSubmit(onSubmit)} className="space-y-4">
        {FIELDS.map(({ name, label, placeholder, Icon }) => (
          <FormInputField
            key={name}
            control={form.control}
            name={name}
            label={label}
            icon={Icon}
            withMessage
            placeholder={placeholder}
          />
        ))}
        <FormInputField
          control={form.control}
          name="email"
          label="Email"
          icon={Mail}
          withMessage
          type="email"
          placeholder="Your email"
          disabled
        />
        <Button type="submit" disabled={saving}>
          {saving ? 'Saving...' : 'Save Changes'}
        </Button>
      </form>
    </Form>
  );
}
