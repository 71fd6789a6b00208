import { useEffect } from 'react';
import { Button } from '@/kit/Button';
import { browserLocation, returningUrl } from './returningUrl';

/**
 * The hosted page a desktop sign-in ends on in the system browser: it hands the result to the
 * desktop app through its URL scheme. The app exchanges the code; this browser holds no verifier.
 */
export function AuthSuccessPage() {
  const target = returningUrl(window.location.search);

  useEffect(() => {
    browserLocation.assign(target);
  }, [target]);

  return (
    <main
      className="flex min-h-screen flex-col items-center justify-center gap-4 p-6 text-center"
      data-testid="auth-success-page"
    >
      <h1 className="text-2xl font-semibold">Return to Tavrin AI</h1>
      <p className="max-w-md text-muted-foreground">
        Click the button below to finish logging in. You may close this window once the application
        opens.
      </p>
      <Button type="button" variant="outline" onClick={() => browserLocation.assign(target)}>
        Open App
      </Button>
    </main>
  );
}
