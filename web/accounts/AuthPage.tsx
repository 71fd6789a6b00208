// Stands in for the sign-in page until the accounts screens land.
export function AuthPage() {
  return (
    <main className="flex h-screen items-center justify-center" data-testid="auth-page">
      <p>Sign in</p>
    </main>
  );
}
