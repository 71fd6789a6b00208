import { z } from 'zod';

export type AuthFormMode = 'login' | 'register';

const fields = {
  email: z.string(),
  password: z.string(),
  firstName: z.string(),
  lastName: z.string(),
};

// Everything is sent as typed; the browser checks required fields and the address's form first.
export const loginSchema = z.object(fields);

export const registerSchema = z
  .object(fields)
  .refine(({ firstName, lastName }) => firstName.trim() !== '' && lastName.trim() !== '', {
    message: 'First name and last name are required',
    path: ['firstName'],
  });

export type AuthFormValues = z.infer<typeof loginSchema>;

export const emptyAuthForm: AuthFormValues = {
  email: '',
  password: '',
  firstName: '',
  lastName: '',
};
