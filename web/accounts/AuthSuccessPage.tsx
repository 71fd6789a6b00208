// Stands in for the page that hands a browser sign-in back to the desktop app.
export function AuthSuccessPage() {
  return (
    <main className="flex h-screen items-center justify-center" data-testid="auth-success-page">
      <p>Signed in</p>
    </main>
  );
}
