import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vitest/config';
import { syncStatementRunner } from './vite.config.ts';

const webRoot = fileURLToPath(new URL('./web', import.meta.url));

export default defineConfig({
  resolve: { alias: { '@': webRoot, '@sync-statement-runner': syncStatementRunner } },
  test: {
    passWithNoTests: true,
    projects: [
      {
        extends: true,
        test: {
          name: 'unit',
          include: ['web/**/*.test.{ts,tsx}'],
          environment: 'jsdom',
          testTimeout: 60_000,
          hookTimeout: 60_000,
          setupFiles: ['web/testSupport/setup.ts'],
        },
      },
      {
        extends: true,
        test: {
          name: 'backend',
          include: ['backend/**/*.test.ts', 'scripts/**/*.test.ts'],
          environment: 'node',
          // Starting stand-ins and sync clients takes seconds on a quiet machine and many times that
          // beside the other suites; the limit only catches a hang.
          testTimeout: 60_000,
          hookTimeout: 60_000,
        },
      },
      {
        extends: true,
        test: {
          name: 'e2e',
          include: ['e2e/**/*.test.ts'],
          environment: 'node',
          globalSetup: ['e2e/globalSetup.ts'],
          // The longer scenarios take 20 s on a quiet machine and over a minute on a busy one; the
          // limit only catches a hang (speed lives in the benchmarks).
          testTimeout: 120_000,
          hookTimeout: 120_000,
          fileParallelism: false,
          // A real browser on a busy machine now and then misses a frame; a second failure counts.
          retry: 1,
        },
      },
    ],
  },
});
