import { sendText, type RequestContext } from '../http/context';
import type { Mailer, OutboxMessage } from './mailer';

function escapeHtml(text: string): string {
  return text
    .replaceAll('&', '&amp;')
    .replaceAll('<', '&lt;')
    .replaceAll('>', '&gt;')
    .replaceAll('"', '&quot;')
    .replaceAll("'", '&#39;');
}

/** The body with each of the mail's links made clickable; everything else as plain text. */
function bodyHtml(message: OutboxMessage): string {
  let html = escapeHtml(message.body);
  for (const link of message.links) {
    const escaped = escapeHtml(link);
    html = html.replaceAll(escaped, `<a href="${escaped}">${escaped}</a>`);
  }
  return html;
}

function mailHtml(message: OutboxMessage): string {
  const sent = new Date(message.created_at).toLocaleString('en-GB', { timeZone: 'UTC' });
  return `<article class="mail">
  <header>
    <h2>${escapeHtml(message.subject)}</h2>
    <p>To <strong>${escapeHtml(message.to)}</strong> · <time datetime="${escapeHtml(message.created_at)}">${escapeHtml(sent)} UTC</time></p>
  </header>
  <pre>${bodyHtml(message)}</pre>
</article>`;
}

/** The mails the stand-in has sent, newest first, as a page a person reads in a browser. */
export function mailboxPage(messages: OutboxMessage[]): string {
  const newestFirst = [...messages].sort((a, b) => b.id - a.id);
  const list =
    newestFirst.length === 0
      ? '<p class="empty">No mail yet. Mails the app sends (sign-up confirmations, password resets) appear here.</p>'
      : newestFirst.map(mailHtml).join('\n');
  return `<!doctype html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Mailbox · Tavrin AI</title>
<style>
  body { font: 15px/1.5 system-ui, sans-serif; margin: 0; background: #f6f6f7; color: #18181b; }
  main { max-width: 760px; margin: 0 auto; padding: 24px 16px; }
  h1 { font-size: 22px; margin: 0 0 4px; }
  .intro { color: #52525b; margin: 0 0 20px; }
  .mail { background: #fff; border: 1px solid #e4e4e7; border-radius: 8px; padding: 16px; margin-bottom: 12px; }
  .mail h2 { font-size: 17px; margin: 0; }
  .mail header p { margin: 2px 0 8px; color: #52525b; font-size: 13px; }
  pre { white-space: pre-wrap; word-break: break-all; font: inherit; margin: 0; }
  a { color: #2563eb; }
  .empty { color: #52525b; }
</style>
</head>
<body>
<main>
  <h1>Mailbox</h1>
  <p class="intro">Every mail the local backend has sent, newest first. Reload the page to see new ones.</p>
  ${list}
</main>
</body>
</html>
`;
}

export function handleMailbox(ctx: RequestContext, mailer: Mailer): void {
  ctx.res.setHeader('Cache-Control', 'no-store');
  ctx.res.setHeader('Referrer-Policy', 'no-referrer');
  sendText(ctx.res, 200, 'text/html; charset=utf-8', mailboxPage(mailer.outbox()));
}
