import type { BackendConnector } from './BackendConnector';

/** The owner of rows created on the device; fails before anything is written when signed out. */
export function requireOwnerId(connector: BackendConnector | null | undefined): string {
  const id = connector?.currentSession?.user?.id;
  if (!id) throw new Error('User ID not available');
  return id;
}
