import { beforeEach, describe, expect, it, vi } from 'vitest';
import { notify } from '@/kit/notify';
import { AUTH_ACCOUNT_WARNING, deleteAccount, type DeleteAccountDeps } from './deleteAccount';

vi.mock('@/kit/notify', () => import('@/testSupport/notifyMock'));

interface Script {
  rpc?: { data: unknown; error: unknown } | Error;
  clear?: Error;
  authDelete?: { error: unknown };
  signOut?: { error: unknown } | Error;
}

function setUp(script: Script = {}, userId: string | null = 'user-1') {
  const steps: string[] = [];
  const answer = <T>(step: string, value: T | Error | undefined, fallback: T) => {
    steps.push(step);
    if (value instanceof Error) throw value;
    return value ?? fallback;
  };
  const invoke = vi.fn(async (name: string, _options?: unknown) =>
    answer(`function ${name}`, script.authDelete, { error: null }),
  );
  const deps = {
    backend: {
      rpc: async (name: string) =>
        answer(`rpc ${name}`, script.rpc, { data: { success: true, message: 'ok' }, error: null }),
      functions: { invoke },
      auth: {
        signOut: async (options?: { scope?: string }) =>
          options?.scope === 'local'
            ? answer('sign out on this device', undefined, { error: null })
            : answer('sign out', script.signOut, { error: null }),
      },
    },
    database: {
      disconnectAndClear: async () => {
        answer('clear local', script.clear, undefined);
      },
    },
    userId,
    accessToken: 'token-1',
    closeConfirmation: () => steps.push('close'),
    navigate: (path: string) => steps.push(`navigate ${path}`),
    forgetAccount: () => steps.push('forget the account'),
  } as unknown as DeleteAccountDeps;
  return { deps, steps, invoke };
}

const FULL = [
  'rpc delete_user_account',
  'clear local',
  'function delete-auth-account',
  'sign out',
  'forget the account',
  'close',
  'navigate /auth',
];

beforeEach(() => {
  vi.clearAllMocks();
  vi.spyOn(console, 'error').mockImplementation(() => {});
  vi.spyOn(console, 'log').mockImplementation(() => {});
});

describe('deleteAccount', () => {
  it('runs backend data, local data, sign-in account, sign-out, then leaves for /auth', async () => {
    const { deps, steps, invoke } = setUp();
    await deleteAccount(deps);
    expect(steps).toEqual(FULL);
    expect(invoke).toHaveBeenCalledWith('delete-auth-account', {
      headers: { Authorization: 'Bearer token-1' },
    });
    expect(notify.success).toHaveBeenCalledWith(
      'Your account and all associated data have been permanently deleted.',
    );
  });

  it.each([
    ['no signed-in user', {}, null, [], 'No user logged in'],
    [
      'the procedure errs',
      { rpc: { data: null, error: { message: 'down' } } },
      'user-1',
      ['rpc delete_user_account'],
      'Failed to delete account data. Please try again.',
    ],
    [
      'the procedure refuses with a message',
      { rpc: { data: { success: false, message: 'Not allowed' }, error: null } },
      'user-1',
      ['rpc delete_user_account'],
      'Not allowed',
    ],
    [
      'the procedure refuses without one',
      { rpc: { data: { success: false }, error: null } },
      'user-1',
      ['rpc delete_user_account'],
      'Failed to delete account data',
    ],
    [
      'something is thrown',
      { rpc: new Error('network') },
      'user-1',
      ['rpc delete_user_account'],
      'An error occurred while deleting your account',
    ],
  ] as const)(
    'stops when %s, leaving the device as it was',
    async (_case, script, userId, expected, notice) => {
      const { deps, steps } = setUp(script as Script, userId);
      await deleteAccount(deps);
      expect(steps).toEqual(expected);
      expect(notify.error).toHaveBeenCalledWith(notice);
    },
  );

  it('goes on when the local clear, the sign-in account deletion or the sign-out fails', async () => {
    const { deps, steps } = setUp({
      clear: new Error('locked'),
      authDelete: { error: { message: 'nope' } },
      signOut: new Error('already gone'),
    });
    await deleteAccount(deps);
    // A refused sign-out still ends the session here, and the account's browser storage goes.
    expect(steps).toEqual([
      'rpc delete_user_account',
      'clear local',
      'function delete-auth-account',
      'sign out',
      'sign out on this device',
      'forget the account',
      'close',
      'navigate /auth',
    ]);
    expect(notify.warning).toHaveBeenCalledWith(AUTH_ACCOUNT_WARNING, { duration: 10_000 });
    expect(notify.success).not.toHaveBeenCalled();
  });

  it('counts an answer without a record as success', async () => {
    const { deps, steps } = setUp({ rpc: { data: null, error: null } });
    await deleteAccount(deps);
    expect(steps).toEqual(FULL);
  });
});
