// Spies in place of the stacked notices, so tests can assert what was announced:
// vi.mock('@/kit/notify', () => import('@/testSupport/notifyMock')).
import { vi } from 'vitest';

export const notify = {
  success: vi.fn(),
  error: vi.fn(),
  info: vi.fn(),
  warning: vi.fn(),
  loading: vi.fn(),
  dismiss: vi.fn(),
  promise: vi.fn(),
};
