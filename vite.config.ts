import { createRequire } from 'node:module';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import tailwindcss from '@tailwindcss/vite';
import react from '@vitejs/plugin-react';
import { defineConfig } from 'vite';
import { pageShellPlugin } from './web/shell/pageShellPlugin.ts';

const webRoot = fileURLToPath(new URL('./web', import.meta.url));

// The sync layer's statement runner, which its package does not export (web/store/statementReuse.ts
// changes how it runs kept statements): the very file its own entry loads.
export const syncStatementRunner = join(
  dirname(createRequire(import.meta.url).resolve('@powersync/web')),
  'db/adapters/wa-sqlite/RawSqliteConnection.js',
);

// Each language support of the code editor loads as its own chunk, named after its packages.
const EDITOR_LANGUAGE = /node_modules\/@codemirror\/(lang-[\w-]+|legacy-modes\/mode\/[\w-]+)/;

function chunkFileNames(chunk: { facadeModuleId?: string | null; moduleIds?: string[] }): string {
  const modules = chunk.facadeModuleId ? [chunk.facadeModuleId] : (chunk.moduleIds ?? []);
  const languages = new Set<string>();
  for (const id of modules) {
    const found = EDITOR_LANGUAGE.exec(id);
    if (found) languages.add(found[1]!.replaceAll('/', '-'));
  }
  return languages.size > 0
    ? `assets/${[...languages].join('+')}-[hash].js`
    : 'assets/[name]-[hash].js';
}

export default defineConfig({
  root: webRoot,
  publicDir: fileURLToPath(new URL('./web/public', import.meta.url)),
  envDir: fileURLToPath(new URL('.', import.meta.url)),
  plugins: [react(), tailwindcss(), pageShellPlugin()],
  resolve: {
    alias: { '@': webRoot, '@sync-statement-runner': syncStatementRunner },
  },
  build: {
    outDir: process.env.TAVRIN_WEB_OUT_DIR ?? fileURLToPath(new URL('./dist', import.meta.url)),
    emptyOutDir: true,
    target: 'es2022',
    // The PDF writer (jsPDF with highlight.js and every language it colours, 1.3 MB) loads only when
    // a PDF is made; the main script (React, the router, the backend client, the sign-in forms,
    // 0.3 MB beside 0.8 MB of shared chunks) is what every first screen needs. The workspace, the
    // chat, the public snippet page and the analytics client load as scripts of their own.
    chunkSizeWarningLimit: 1400,
    rolldownOptions: { output: { chunkFileNames } },
  },
  // The sync library loads its SQLite engine as WASM next to its own module; pre-bundling breaks that.
  optimizeDeps: { exclude: ['@powersync/web'] },
  worker: { format: 'es' },
  server: { host: '127.0.0.1', port: 5789, strictPort: true },
  preview: { host: '127.0.0.1', port: 4173, strictPort: true },
});
