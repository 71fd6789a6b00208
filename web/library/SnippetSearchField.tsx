import { useAtom, type PrimitiveAtom } from 'jotai';
import { Search, X } from 'lucide-react';
import type { Ref } from 'react';
import { Input } from '@/kit/Input';

export interface SnippetSearchFieldProps {
  /** The panel's search text; this field and the rows are all that follow it. */
  textAtom: PrimitiveAtom<string>;
  ref?: Ref<HTMLInputElement>;
}

/** The list's search field with its clear button. */
export function SnippetSearchField({ textAtom, ref }: SnippetSearchFieldProps) {
  const [searchText, setSearchText] = useAtom(textAtom);
  return (
    <div className="relative min-w-0 flex-1">
      <Search className="pointer-events-none absolute left-2.5 top-1/2 h-4 w-4 -translate-y-1/2 text-muted-foreground" />
      <Input
        ref={ref}
        type="text"
        placeholder="Search..."
        aria-label="Search snippets"
        autoCorrect="off"
        autoComplete="off"
        autoCapitalize="off"
        spellCheck={false}
        className="h-9 pl-8 pr-8"
        value={searchText}
        onChange={(event) => setSearchText(event.target.value)}
        onKeyDown={(event) => {
          if (event.key === 'Enter' || event.key === 'Escape') event.currentTarget.blur();
        }}
      />
      {searchText !== '' && (
        <button
          type="button"
          aria-label="Clear search"
          className="absolute right-2 top-1/2 -translate-y-1/2 rounded-sm p-0.5 text-muted-foreground hover:text-foreground"
          onClick={() => setSearchText('')}
        >
          <X className="h-3.5 w-3.5" />
        </button>
      )}
    </div>
  );
}
