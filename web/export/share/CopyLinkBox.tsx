import { CheckCheck, Copy } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { Button } from '@/kit/Button';
import { Input } from '@/kit/Input';
import { notify } from '@/kit/notify';

const COPIED_MARK_MS = 2000;

export function CopyLinkBox({ link }: { link: string }) {
  const [copied, setCopied] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => () => clearTimeout(timer.current), []);

  const copy = async () => {
    try {
      await navigator.clipboard.writeText(link);
      setCopied(true);
      clearTimeout(timer.current);
      timer.current = setTimeout(() => setCopied(false), COPIED_MARK_MS);
      notify.success('Link copied to clipboard');
    } catch {
      notify.error('Failed to copy link');
    }
  };

  return (
    <div className="flex items-center gap-2">
      <Input readOnly value={link} aria-label="Public link" onFocus={(e) => e.target.select()} />
      <Button type="button" size="icon" variant="outline" onClick={copy} aria-label="Copy link">
        {copied ? <CheckCheck data-icon="copied" /> : <Copy data-icon="copy" />}
      </Button>
    </div>
  );
}
