import type { LanguageSupport } from '@codemirror/language';
import { useEffect, useLayoutEffect, useRef, useState } from 'react';
import { findLanguageDescription } from './editorLanguages';

/**
 * The editor support of a language value, loaded on first use; none while it loads, when the
 * catalogue does not know the value, or when loading failed (tried again on the next request).
 */
export function useLanguageSupport(
  value: string | null | undefined,
  failureText: (value: string) => string,
  enabled = true,
): LanguageSupport | undefined {
  const wanted = enabled ? (value ?? null) : null;
  const [, setLoads] = useState(0);
  const failureTextRef = useRef(failureText);
  useLayoutEffect(() => {
    failureTextRef.current = failureText;
  });

  useEffect(() => {
    const description = findLanguageDescription(wanted);
    if (!description || description.support) return;
    let current = true;
    description.load().then(
      () => {
        if (current) setLoads((count) => count + 1);
      },
      (error: unknown) => console.error(failureTextRef.current(wanted!), error),
    );
    return () => {
      current = false;
    };
  }, [wanted]);

  // A description keeps its support once loaded, for every editor of the page.
  return findLanguageDescription(wanted)?.support;
}
