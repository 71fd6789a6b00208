import { lexerToLanguage, resolveLanguage } from '@/editor/languageOptions';
import type { LanguageRules } from './importRecords';

/** The language table's lookups, as the import applies them. */
export const importLanguageRules: LanguageRules = { resolveLanguage, lexerToLanguage };
