// Builds the web application against a stand-in backend on a free port, starts that backend in
// test mode (in memory), and hands its address to the end-to-end tests.
import 'vitest';
import type { TestProject } from 'vitest/node';
import { buildWebApp, freePort, startStandIn, stopStandIn } from './support/standInServer';

declare module 'vitest' {
  export interface ProvidedContext {
    baseUrl: string;
  }
}

const E2E_WEB_OUT_DIR = 'build/e2e-web';
// A syntactically real analytics key: the page's analytics client then reports to the stand-in.
export const E2E_ANALYTICS_KEY = 'phc_e2eLocalStandInKey0000000000000000000000000';

export default async function setup(project: TestProject): Promise<() => Promise<void>> {
  const port = await freePort();
  const baseUrl = `http://127.0.0.1:${port}`;
  await buildWebApp(E2E_WEB_OUT_DIR, baseUrl, { VITE_ANALYTICS_KEY: E2E_ANALYTICS_KEY });
  const standIn = await startStandIn(port, E2E_WEB_OUT_DIR);
  project.provide('baseUrl', baseUrl);
  return () => stopStandIn(standIn);
}
