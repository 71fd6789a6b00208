import { useSetAtom } from 'jotai';
import { useEffect, useState } from 'react';
import {
  codeFontSizeAtom,
  defaultLanguageAtom,
  lowercaseTagsAtom,
  tagDelimiterAtom,
} from '@/data/atoms';
import { toast } from '@/kit/useToast';
import { backendClient } from '@/store/backendClient';

/** The backend's answer when a read asking for at most one row matched several: no row. */
const SEVERAL_ROWS_CODE = 'PGRST116';

export interface UserSettingsRow {
  user_id: string;
  default_language?: string | null;
  lowercase_tags?: boolean | null;
  tag_delimiter?: string | null;
  code_font_size?: number | null;
  updated_at?: string | null;
}

/**
 * Fills the editor and AI preferences from the user's settings row, once per mount (the settings
 * dialog lives as long as the workspace). A user without a row keeps the values the atoms hold.
 */
export function useUserSettings(): { userId: string | null } {
  const [userId, setUserId] = useState<string | null>(null);
  const setDefaultLanguage = useSetAtom(defaultLanguageAtom);
  const setLowercaseTags = useSetAtom(lowercaseTagsAtom);
  const setTagDelimiter = useSetAtom(tagDelimiterAtom);
  const setCodeFontSize = useSetAtom(codeFontSizeAtom);

  useEffect(() => {
    let active = true;
    backendClient.auth.getUser().then(
      ({ data }) => {
        if (active) setUserId(data.user?.id ?? null);
      },
      // Without a network the user cannot be named; the dialog then changes the atoms only.
      () => {},
    );
    return () => {
      active = false;
    };
  }, []);

  useEffect(() => {
    if (!userId) return;
    let active = true;
    void (async () => {
      try {
        const { data, error } = await backendClient
          .from('user_settings')
          .select('*')
          .eq('user_id', userId)
          .maybeSingle<UserSettingsRow>();
        if (!active) return;
        if (error && error.code !== SEVERAL_ROWS_CODE) {
          console.error('Error fetching settings:', error);
          toast({ title: 'Error', description: 'Failed to load settings', variant: 'destructive' });
          return;
        }
        if (error || !data) return;
        setDefaultLanguage(data.default_language || 'plaintext');
        setLowercaseTags(data.lowercase_tags ?? true);
        setTagDelimiter(data.tag_delimiter || '-');
        setCodeFontSize(data.code_font_size ?? 14);
      } catch (error) {
        console.error('Error:', error);
        toast({
          title: 'Error',
          description: 'An unexpected error occurred',
          variant: 'destructive',
        });
      }
    })();
    return () => {
      active = false;
    };
  }, [userId, setDefaultLanguage, setLowercaseTags, setTagDelimiter, setCodeFontSize]);

  return { userId };
}
