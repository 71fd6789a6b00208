// The local stand-in's command line. The stand-in plays, on this machine and on loopback only, the
// hosted backend (sign-in, REST tables, remote procedures, functions), the sync service and the
// analytics service the app talks to, for development and tests. It never ships with the app.
import path from 'node:path';
import { portTakenMessage } from './cli/portOwner';
import type { OutboxMessage } from './auth/mailer';
import { startBackend } from './server';

interface CliOptions {
  port: number;
  dataDir?: string;
  webRoot?: string;
  testMode: boolean;
  memory: boolean;
}

function usage(message: string): never {
  console.error(
    `${message}\nUsage: tsx backend/main.ts --port N --data-dir DIR --web-root DIR [--test-mode] [--memory]`,
  );
  process.exit(2);
}

function parseArgs(args: string[]): CliOptions {
  const options: CliOptions = { port: 54321, testMode: false, memory: false };
  for (let i = 0; i < args.length; i++) {
    const arg = args[i]!;
    const value = () => args[++i] ?? usage(`${arg} needs a value`);
    if (arg === '--port') {
      options.port = Number(value());
      if (!Number.isInteger(options.port) || options.port < 0 || options.port > 65535)
        usage('--port must be 0 to 65535');
    } else if (arg === '--data-dir') options.dataDir = path.resolve(value());
    else if (arg === '--web-root') options.webRoot = path.resolve(value());
    else if (arg === '--test-mode') options.testMode = true;
    else if (arg === '--memory') options.memory = true;
    else usage(`Unknown option ${arg}`);
  }
  if (!options.dataDir && !options.memory) usage('Give --data-dir DIR or --memory');
  return options;
}

const options = parseArgs(process.argv.slice(2));
// The local stand-in for the mail service: each mail is shown here with its links, and on the
// mailbox page.
let mailboxUrl = '';
const printMail = (mail: OutboxMessage) => {
  console.log(
    [
      `Mail to ${mail.to}: ${mail.subject}`,
      ...mail.links.map((link) => `  ${link}`),
      `  (every mail: ${mailboxUrl})`,
    ].join('\n'),
  );
};

const backend = await startBackend({ ...options, onMail: printMail }).catch((error: unknown) => {
  const message =
    (error as NodeJS.ErrnoException)?.code === 'EADDRINUSE'
      ? portTakenMessage(options.port)
      : ((error as Error)?.message ?? String(error));
  console.error(`Tavrin AI could not start: ${message}`);
  process.exit(1);
});

let stopping = false;
const stop = () => {
  if (stopping) return;
  stopping = true;
  backend.close().then(
    () => {
      console.log(`Tavrin AI stopped; port ${backend.port} is free again.`);
      process.exit(0);
    },
    (error: unknown) => {
      console.error('Failed to stop cleanly:', error);
      process.exit(1);
    },
  );
};
// Before the start is announced: whoever waits for that line may signal at once, and a signal with
// no handler yet would end the process without closing the server or saying so.
process.on('SIGINT', stop);
process.on('SIGTERM', stop);
process.on('SIGHUP', stop);

mailboxUrl = `${backend.url}/mailbox`;
console.log(`Tavrin AI is running at ${backend.url}/`);
console.log(`Mails it sends (sign-up confirmations, password resets): ${mailboxUrl}`);

// Started by the run command: end with it even when it could not pass a signal on (killed hard).
if (process.env.TAVRIN_STOP_WITH_PARENT === '1') {
  const parent = process.ppid;
  setInterval(() => {
    if (process.ppid !== parent) stop();
  }, 250).unref();
}
