// Another device of the same user: writes straight to the backend's rows with the user's token.
import { DEFAULT_ANON_KEY } from '../../backend/server';
import type { SeededUser } from './standIn';

export class OtherDevice {
  constructor(
    private readonly baseUrl: string,
    private readonly seeded: SeededUser,
  ) {}

  async update(table: string, id: string, patch: Record<string, unknown>): Promise<void> {
    const response = await fetch(
      `${this.baseUrl}/rest/v1/${table}?id=eq.${encodeURIComponent(id)}`,
      {
        method: 'PATCH',
        headers: {
          apikey: DEFAULT_ANON_KEY,
          Authorization: `Bearer ${this.seeded.session.access_token}`,
          'Content-Type': 'application/json',
        },
        body: JSON.stringify(patch),
      },
    );
    if (!response.ok)
      throw new Error(`PATCH ${table}: ${response.status} ${await response.text()}`);
  }
}
