/** A refusal in the shape the REST layer answers: SQLSTATE or PGRST code, texts and HTTP status. */
export class DatabaseError extends Error {
  constructor(
    readonly status: number,
    readonly code: string,
    message: string,
    readonly details: string | null = null,
    readonly hint: string | null = null,
  ) {
    super(message);
    this.name = 'DatabaseError';
  }

  toJSON(): { code: string; details: string | null; hint: string | null; message: string } {
    return { code: this.code, details: this.details, hint: this.hint, message: this.message };
  }
}

export function invalidInput(typeName: string, value: unknown): DatabaseError {
  return new DatabaseError(
    400,
    '22P02',
    `invalid input syntax for type ${typeName}: "${String(value)}"`,
  );
}
