import { Button } from '@/kit/Button';

// Stands in for the sign-in page until the accounts screens land.
export function AuthPage() {
  return (
    <main className="flex h-screen items-center justify-center" data-testid="auth-page">
      <Button type="button">Sign in</Button>
    </main>
  );
}
