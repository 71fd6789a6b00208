import '@testing-library/jest-dom/vitest';
import { cleanup, configure } from '@testing-library/react';
import { afterEach } from 'vitest';

// Tests import from vitest explicitly (no globals), so Testing Library cannot clean up by itself.
afterEach(() => cleanup());

// `waitFor` waits on a fact; on a loaded machine a real database read can take seconds, so only a
// fact that never comes should end the wait, well inside the test's own time limit.
configure({ asyncUtilTimeout: 20_000 });
