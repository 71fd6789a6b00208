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

// The message marks each blank name field, so the field that is missing is the one shown.
export const registerSchema = z.object(fields).superRefine(({ firstName, lastName }, context) => {
  const blank = (['firstName', 'lastName'] as const).filter(
    (name) => (name === 'firstName' ? firstName : lastName).trim() === '',
  );
  for (const name of blank)
    context.addIssue({
      code: 'custom',
      message: 'First name and last name are required',
      path: [name],
    });
});

export type AuthFormValues = z.infer<typeof loginSchema>;

export const emptyAuthForm: AuthFormValues = {
  email: '',
  password: '',
  firstName: '',
  lastName: '',
};
