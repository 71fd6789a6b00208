import { useSetAtom, type PrimitiveAtom } from 'jotai';
import { useCallback } from 'react';
import {
  codeFontSizeAtom,
  defaultLanguageAtom,
  lowercaseTagsAtom,
  tagDelimiterAtom,
} from '@/data/atoms';
import { nowIso } from '@/data/nowIso';
import { notify } from '@/kit/notify';
import { backendClient } from '@/store/backendClient';

type SettingColumn = 'default_language' | 'lowercase_tags' | 'tag_delimiter' | 'code_font_size';

interface WriterTexts {
  success: string;
  failure: string;
  log: string;
}

/** Stores one preference in the user's settings row, creating the row when there is none. */
export async function saveUserSetting(
  userId: string,
  column: SettingColumn,
  value: string | boolean | number,
  texts: WriterTexts,
): Promise<void> {
  try {
    const { error } = await backendClient
      .from('user_settings')
      .upsert(
        { user_id: userId, [column]: value, updated_at: nowIso() },
        { onConflict: 'user_id' },
      );
    if (error) {
      console.error(texts.log, error);
      notify.error(texts.failure);
      return;
    }
    notify.success(texts.success);
  } catch (error) {
    console.error(texts.log, error);
    notify.error(texts.failure);
  }
}

const TEXTS: Record<SettingColumn, WriterTexts> = {
  default_language: {
    success: 'Default language updated',
    failure: 'Failed to save default language',
    log: 'Error saving default language:',
  },
  lowercase_tags: {
    success: 'Tag settings updated',
    failure: 'Failed to save tag settings',
    log: 'Error saving lowercase tags setting:',
  },
  tag_delimiter: {
    success: 'Tag delimiter updated',
    failure: 'Failed to save tag delimiter',
    log: 'Error saving tag delimiter:',
  },
  code_font_size: {
    success: 'Font size updated',
    failure: 'Failed to save font size',
    log: 'Error saving code font size:',
  },
};

function useWriter<T extends string | boolean | number>(
  atom: PrimitiveAtom<T>,
  userId: string | null,
  column: SettingColumn,
) {
  const setValue = useSetAtom(atom);
  return useCallback(
    (value: T) => {
      // The page follows the new value at once, whether or not it can be stored.
      setValue(value);
      if (!userId) return;
      void saveUserSetting(userId, column, value, TEXTS[column]);
    },
    [setValue, userId, column],
  );
}

/** The four preference writers of the settings dialog: the atom first, then the backend row. */
export function useSettingWriters(userId: string | null) {
  return {
    saveDefaultLanguage: useWriter<string>(defaultLanguageAtom, userId, 'default_language'),
    saveLowercaseTags: useWriter<boolean>(lowercaseTagsAtom, userId, 'lowercase_tags'),
    saveTagDelimiter: useWriter<string>(tagDelimiterAtom, userId, 'tag_delimiter'),
    saveCodeFontSize: useWriter<number>(codeFontSizeAtom, userId, 'code_font_size'),
  };
}
