export type CodeGenerationCheck = { valid: true } | { valid: false; message: string };

/** What must hold before a generation is sent, checked in this order. */
export function validateCodeGeneration(
  isOnline: boolean,
  prompt: string,
  snippet: unknown,
): CodeGenerationCheck {
  if (!isOnline) return { valid: false, message: 'Internet Required' };
  if (prompt.trim() === '') return { valid: false, message: 'Please enter a prompt' };
  if (!snippet) return { valid: false, message: 'Snippet data not loaded' };
  return { valid: true };
}
