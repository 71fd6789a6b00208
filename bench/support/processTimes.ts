// Processor time of one process and everything it started, read from /proc: on a loaded machine
// it moves far less than the wall time does.
import { execFileSync } from 'node:child_process';
import { readdirSync, readFileSync } from 'node:fs';

const CLOCK_TICKS_PER_SECOND = Number(execFileSync('getconf', ['CLK_TCK']).toString());

/** [pid, parent pid, user + system ticks] of every process that can be read now. */
function processes(): [number, number, number][] {
  const rows: [number, number, number][] = [];
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      // The fields after the command's closing parenthesis: parent 2nd, user and system 12th, 13th.
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      rows.push([Number(name), Number(fields[1]), Number(fields[11]) + Number(fields[12])]);
    } catch {
      // The process ended between the listing and the read.
    }
  }
  return rows;
}

/** `rootPid` and its descendants among `rows` of [pid, parent pid, …]. */
export function processFamily(rootPid: number, rows: readonly (readonly number[])[]): Set<number> {
  const family = new Set([rootPid]);
  for (let grew = true; grew;) {
    grew = false;
    for (const [pid, ppid] of rows)
      if (family.has(ppid!) && !family.has(pid!)) {
        family.add(pid!);
        grew = true;
      }
  }
  return family;
}

/** Seconds of processor time used so far by `rootPid` and its descendants that still run. */
export function treeCpuSeconds(rootPid: number): number {
  const rows = processes();
  const family = processFamily(rootPid, rows);
  return (
    rows.reduce((sum, [pid, , ticks]) => sum + (family.has(pid) ? ticks : 0), 0) /
    CLOCK_TICKS_PER_SECOND
  );
}
