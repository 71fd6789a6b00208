// Stands in for the stacked notices in tests: vi.mock('@/kit/notify', () => import('@/testSupport/notifyMock')).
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
