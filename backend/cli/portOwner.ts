import fs from 'node:fs';
import net from 'node:net';

export interface PortOwner {
  pid: number;
  command: string;
}

// Socket states in /proc/net/tcp: 0A is LISTEN.
const LISTEN = '0A';

function listeningInodes(port: number): Set<string> {
  const inodes = new Set<string>();
  for (const table of ['/proc/net/tcp', '/proc/net/tcp6']) {
    let text: string;
    try {
      text = fs.readFileSync(table, 'utf8');
    } catch {
      continue;
    }
    for (const line of text.split('\n').slice(1)) {
      const fields = line.trim().split(/\s+/);
      const local = fields[1];
      if (!local || fields[3] !== LISTEN) continue;
      if (Number.parseInt(local.slice(local.lastIndexOf(':') + 1), 16) === port)
        inodes.add(fields[9]!);
    }
  }
  return inodes;
}

/** The process listening on a TCP port, when this machine lets us see it (Linux /proc). */
export function findPortOwner(port: number): PortOwner | null {
  const inodes = listeningInodes(port);
  if (inodes.size === 0) return null;
  const sockets = new Set([...inodes].map((inode) => `socket:[${inode}]`));
  let pids: string[];
  try {
    pids = fs.readdirSync('/proc').filter((name) => /^\d+$/.test(name));
  } catch {
    return null;
  }
  for (const pid of pids) {
    let fds: string[];
    try {
      fds = fs.readdirSync(`/proc/${pid}/fd`);
    } catch {
      continue;
    }
    for (const fd of fds) {
      let target: string;
      try {
        target = fs.readlinkSync(`/proc/${pid}/fd/${fd}`);
      } catch {
        continue;
      }
      if (!sockets.has(target)) continue;
      let command = '';
      try {
        command = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0').join(' ').trim();
      } catch {
        // Gone in the meantime, or not ours to read.
      }
      return { pid: Number(pid), command };
    }
  }
  return null;
}

/** The message for a port another process listens on, naming that process where it can be seen. */
export function portTakenMessage(port: number): string {
  const owner = findPortOwner(port);
  const command =
    owner && owner.command.length > 200 ? `${owner.command.slice(0, 200)}…` : owner?.command;
  const by = !owner
    ? 'by another program'
    : /backend\/main\.ts|scripts\/launch\.ts/.test(owner.command)
      ? `by another running Tavrin AI (process ${owner.pid}: ${command})`
      : `by process ${owner.pid}${command ? ` (${command})` : ''}`;
  return (
    `Port ${port} on 127.0.0.1 is already taken ${by}. ` +
    'Stop that, or choose another port with TAVRIN_PORT.'
  );
}

/** Whether nothing listens on the port of 127.0.0.1 right now. */
export function isPortFree(port: number): Promise<boolean> {
  return new Promise((resolve, reject) => {
    const probe = net.createServer();
    probe.once('error', (error: NodeJS.ErrnoException) =>
      error.code === 'EADDRINUSE' ? resolve(false) : reject(error),
    );
    probe.listen(port, '127.0.0.1', () => probe.close(() => resolve(true)));
  });
}
