import { DatabaseError } from '../store/databaseError';
import { PUBLIC_TABLES } from '../store/publicTables';
import type { RowStore } from '../store/rowStore';
import { modelCatalogue } from './modelCatalogue';

const ACCOUNT_DATA_TABLES = PUBLIC_TABLES.filter((table) => table.name !== 'profiles');

/** The remote procedures under /rest/v1/rpc; each takes no arguments. */
export class Procedures {
  constructor(private readonly rows: RowStore) {}

  has(name: string): boolean {
    return name === 'get_available_models' || name === 'delete_user_account';
  }

  call(name: string, userId: string | null): unknown {
    if (name === 'get_available_models') return modelCatalogue();
    if (name === 'delete_user_account') {
      if (userId === null) {
        throw new DatabaseError(401, '42501', 'permission denied for function delete_user_account');
      }
      return this.deleteAccountData(userId);
    }
    throw new DatabaseError(
      404,
      'PGRST202',
      `Could not find the function public.${name} without parameters in the schema cache`,
    );
  }

  /** Deletes every row the user owns; the profile goes with the sign-in account. */
  private deleteAccountData(userId: string): { success: boolean; message: string } {
    let removed = 0;
    this.rows.transaction(() => {
      for (const table of ACCOUNT_DATA_TABLES) {
        for (const row of this.rows.ownedBy(table, userId)) {
          this.rows.delete(table, row);
          removed += 1;
        }
      }
    });
    return { success: true, message: `User data deleted successfully (${removed} rows)` };
  }
}
