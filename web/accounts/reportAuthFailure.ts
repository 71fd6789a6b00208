import { toast } from '@/kit/toastStore';

export function messageOf(error: unknown): string {
  if (error instanceof Error) return error.message;
  if (error && typeof error === 'object' && 'message' in error) {
    const { message } = error as { message: unknown };
    if (typeof message === 'string') return message;
  }
  return String(error);
}

/** Writes the failure to the console and shows it as a destructive notice titled after the operation. */
export function reportAuthFailure(error: unknown, label: string): void {
  console.error(`${label} error:`, error);
  toast({ title: `${label} Failed`, description: messageOf(error), variant: 'destructive' });
}

/** "google" → "Google", "github" → "Github": how the desktop flow names a provider. */
export function capitalizeProvider(provider: string): string {
  return provider.charAt(0).toUpperCase() + provider.slice(1);
}
