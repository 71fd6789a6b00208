// Where a page's main thread spent its time, from a CPU profile taken over the DevTools protocol.
import { round1 } from './benchArgs';

interface ProfileNode {
  id: number;
  callFrame: { functionName: string; url: string; lineNumber: number };
}

/** Self time per function of a CPU profile, largest first. */
export function topFunctions(
  result: { nodes: ProfileNode[]; samples: number[]; timeDeltas: number[] },
  count: number,
) {
  const byId = new Map(result.nodes.map((node) => [node.id, node]));
  const self = new Map<string, number>();
  result.samples.forEach((id, index) => {
    const frame = byId.get(id)!.callFrame;
    const file = frame.url.split('/').pop() || '(native)';
    const key = `${frame.functionName || '(anonymous)'} ${file}:${frame.lineNumber + 1}`;
    self.set(key, (self.get(key) ?? 0) + (result.timeDeltas[index] ?? 0) / 1000);
  });
  return [...self.entries()]
    .sort((a, b) => b[1] - a[1])
    .slice(0, count)
    .map(([name, ms]) => `${round1(ms)} ms  ${name}`);
}
