import { fileURLToPath } from 'node:url';
import tailwindcss from '@tailwindcss/vite';
import react from '@vitejs/plugin-react';
import { defineConfig } from 'vite';
import { pageShellPlugin } from './web/shell/pageShellPlugin';

const webRoot = fileURLToPath(new URL('./web', import.meta.url));

export default defineConfig({
  root: webRoot,
  publicDir: fileURLToPath(new URL('./web/public', import.meta.url)),
  envDir: fileURLToPath(new URL('.', import.meta.url)),
  plugins: [react(), tailwindcss(), pageShellPlugin()],
  resolve: {
    alias: { '@': webRoot },
  },
  build: {
    outDir: process.env.TAVRIN_WEB_OUT_DIR ?? fileURLToPath(new URL('./dist', import.meta.url)),
    emptyOutDir: true,
    target: 'es2022',
  },
  // The sync library loads its SQLite engine as WASM next to its own module; pre-bundling breaks that.
  optimizeDeps: { exclude: ['@powersync/web'] },
  worker: { format: 'es' },
  server: { host: '127.0.0.1', port: 5789, strictPort: true },
  preview: { host: '127.0.0.1', port: 4173, strictPort: true },
});
