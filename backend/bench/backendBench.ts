// Measures the stand-in backend under a large library: uploads as the connector sends them, the
// reads the screens make, and a first sync. Run: npx tsx backend/bench/backendBench.ts [snippets]
import { performance } from 'node:perf_hooks';
import { ANON_KEY, seedUser, startTestBackend } from '../testSupport/harness';

const snippetCount = Number(process.argv[2] ?? 2000);
const backend = await startTestBackend();
const { session } = await seedUser(backend, { email: 'bench@example.com' });
const headers = {
  apikey: ANON_KEY,
  Authorization: `Bearer ${session.access_token}`,
  'Content-Type': 'application/json',
  Prefer: 'resolution=merge-duplicates',
};

async function timed<T>(label: string, count: number, work: () => Promise<T>): Promise<T> {
  const start = performance.now();
  const result = await work();
  const ms = performance.now() - start;
  console.log(
    `${label}: ${ms.toFixed(0)} ms (${(ms / count).toFixed(2)} ms each, ${count} requests)`,
  );
  return result;
}

await timed('upsert snippet + fragment', snippetCount * 2, async () => {
  for (let i = 0; i < snippetCount; i++) {
    const snippet = { id: `s${i}`, title: `Snippet ${i}`, tags: ['t1'], status: 'active' };
    const fragment = { id: `f${i}`, snippet_id: `s${i}`, content: 'x'.repeat(500), order_index: 0 };
    for (const [table, row] of [
      ['snippets', snippet],
      ['fragments', fragment],
    ] as const) {
      const response = await fetch(`${backend.url}/rest/v1/${table}`, {
        method: 'POST',
        headers,
        body: JSON.stringify(row),
      });
      if (response.status !== 201)
        throw new Error(`${table}: ${response.status} ${await response.text()}`);
    }
  }
});

await timed('read one snippet and its fragments', 400, async () => {
  for (let i = 0; i < 200; i++) {
    const id = `s${(i * 7) % snippetCount}`;
    await (await fetch(`${backend.url}/rest/v1/snippets?select=*&id=eq.${id}`, { headers })).json();
    await (
      await fetch(
        `${backend.url}/rest/v1/fragments?select=*&snippet_id=eq.${id}&order=order_index.asc`,
        { headers },
      )
    ).json();
  }
});

await timed('first sync of the whole library (NDJSON)', 1, async () => {
  const response = await fetch(`${backend.url}/sync/stream`, {
    method: 'POST',
    headers: { Authorization: `Token ${session.access_token}`, 'Content-Type': 'application/json' },
    body: JSON.stringify({ buckets: [], client_id: 'bench' }),
  });
  const reader = response.body!.getReader();
  let text = '';
  while (!text.includes('checkpoint_complete')) {
    const { value, done } = await reader.read();
    if (done) break;
    text += new TextDecoder().decode(value);
  }
  await reader.cancel();
});

console.log(`resident memory: ${(process.memoryUsage().rss / 1024 / 1024).toFixed(0)} MiB`);
await backend.close();
