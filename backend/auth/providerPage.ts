function escapeHtml(value: string): string {
  return value.replace(/[&<>"']/g, (char) => `&#${char.charCodeAt(0)};`);
}

const PROVIDER_NAMES: Record<string, string> = { google: 'Google', github: 'GitHub' };

/** The stand-in provider's consent page: a person confirms with an e-mail address or refuses. */
export function providerPage(
  provider: string,
  state: string,
  returnTo: string,
  error?: string,
): string {
  const name = PROVIDER_NAMES[provider] ?? provider;
  const target = new URL(returnTo).host || returnTo;
  return `<!doctype html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Sign in with ${escapeHtml(name)} (local stand-in)</title>
<style>
  body { font-family: system-ui, sans-serif; background: #f4f4f5; display: flex; justify-content: center; padding: 4rem 1rem; }
  main { background: white; border-radius: 0.75rem; padding: 2rem; max-width: 24rem; width: 100%; box-shadow: 0 1px 3px #0002; }
  h1 { font-size: 1.25rem; margin: 0 0 0.5rem; }
  p { color: #52525b; font-size: 0.9rem; }
  label { display: block; font-size: 0.85rem; margin-top: 1rem; }
  input { width: 100%; box-sizing: border-box; padding: 0.5rem; margin-top: 0.25rem; border: 1px solid #d4d4d8; border-radius: 0.375rem; }
  .actions { display: flex; gap: 0.5rem; margin-top: 1.5rem; }
  button { flex: 1; padding: 0.6rem; border-radius: 0.375rem; border: 1px solid #18181b; cursor: pointer; }
  button[value="approve"] { background: #18181b; color: white; }
  button[value="refuse"] { background: white; }
  .error { color: #b91c1c; }
</style>
</head>
<body>
<main>
  <h1>Sign in with ${escapeHtml(name)}</h1>
  <p>This is the local stand-in for ${escapeHtml(name)}: no real account is involved. Continue to sign in to
  <strong>${escapeHtml(target)}</strong> as the address below, or cancel to refuse.</p>
  ${error ? `<p class="error">${escapeHtml(error)}</p>` : ''}
  <form method="post">
    <input type="hidden" name="state" value="${escapeHtml(state)}">
    <label>E-mail address<input type="email" name="email" required autocomplete="email" placeholder="you@example.com"></label>
    <label>Full name<input type="text" name="full_name" autocomplete="name" placeholder="Jane Doe"></label>
    <div class="actions">
      <button type="submit" name="decision" value="refuse" formnovalidate>Cancel</button>
      <button type="submit" name="decision" value="approve">Continue</button>
    </div>
  </form>
</main>
</body>
</html>`;
}
