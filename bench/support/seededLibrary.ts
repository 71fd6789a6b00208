// The benchmark library: `size` snippets of 3 fragments of 2 KB each, seeded on the stand-in for
// one account.
import type { SeededUser, StandIn } from '../../e2e/support/standIn';

const NOW = '2025-01-31T09:05:07.123Z';

function library(size: number) {
  const snippets = [];
  const fragments = [];
  for (let i = 0; i < size; i += 1) {
    const id = `bench-s-${i}`;
    const stamp = new Date(Date.UTC(2025, 0, 1) + i * 1000).toISOString();
    snippets.push({
      id,
      title: `Snippet ${i}`,
      description: 'benchmark',
      folder_id: null,
      tags: [],
      context: null,
      created_at: NOW,
      updated_at: stamp,
      status: 'active',
      is_favorite: 0,
      is_shared: 0,
    });
    for (let f = 0; f < 3; f += 1) {
      fragments.push({
        id: `${id}-f${f}`,
        snippet_id: id,
        title: `Fragment ${f}`,
        content: 'x'.repeat(2048),
        language: 'plaintext',
        order_index: f,
        created_at: NOW,
        updated_at: NOW,
      });
    }
  }
  return { snippets, fragments };
}

/** Seeds the library for a new account `email` and answers its session. */
export async function seedLibrary(
  standIn: StandIn,
  size: number,
  email: string,
): Promise<SeededUser> {
  const { snippets, fragments } = library(size);
  const password = 'benchmark password';
  let seeded = await standIn.seed({ email, password });
  // In batches: the stand-in limits a request body to a few MiB.
  for (let start = 0; start < size; start += 400) {
    seeded = await standIn.seed({
      email,
      password,
      rows: {
        snippets: snippets.slice(start, start + 400),
        fragments: fragments.slice(start * 3, (start + 400) * 3),
      },
    });
  }
  return seeded;
}
