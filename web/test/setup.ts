import '@testing-library/jest-dom/vitest';
import { cleanup } from '@testing-library/react';
import { afterEach } from 'vitest';

// Tests import from vitest explicitly (no globals), so Testing Library cannot clean up by itself.
afterEach(() => cleanup());
