import { z } from 'zod';

export const MIN_PASSWORD_LENGTH = 6;

/** A refusal of the new password: the notice's title and text. */
export interface PasswordRefusal {
  title: string;
  description: string;
}

const refusal = (title: string, description: string) => JSON.stringify({ title, description });

/** The checks of the set-new-password form, in the order their notices take. */
export const newPasswordSchema = z
  .object({ password: z.string(), confirmPassword: z.string() })
  .superRefine(({ password, confirmPassword }, context) => {
    const fail = (message: string) => context.addIssue({ code: 'custom', message, path: [] });
    if (!password || !confirmPassword) {
      fail(refusal('Missing Password', 'Please enter and confirm your new password'));
    } else if (password !== confirmPassword) {
      fail(refusal("Passwords Don't Match", 'Please make sure both passwords match'));
    } else if (password.length < MIN_PASSWORD_LENGTH) {
      fail(refusal('Password Too Short', 'Password must be at least 6 characters long'));
    }
  });

export type NewPasswordValues = z.infer<typeof newPasswordSchema>;

/** The first refusal of the given values, or none when they pass. */
export function refuseNewPassword(values: NewPasswordValues): PasswordRefusal | null {
  const result = newPasswordSchema.safeParse(values);
  if (result.success) return null;
  return JSON.parse(result.error.issues[0]!.message) as PasswordRefusal;
}
