import { Link, Link2Off } from 'lucide-react';
import { useId } from 'react';
import type { Snippet } from '@/data/snippetTypes';
import { Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle } from '@/kit/Dialog';
import { Label } from '@/kit/Label';
import { notify } from '@/kit/notify';
import { Switch } from '@/kit/Switch';
import { useInternet } from '@/shell/connectivity/internetContext';
import { CopyLinkBox } from './share/CopyLinkBox';
import { publicSnippetLink } from './share/publicSnippetLink';

interface ShareDialogProps {
  snippet: Pick<Snippet, 'id' | 'isShared'>;
  isOpen: boolean;
  onOpenChange: (open: boolean) => void;
  /** Writes the opposite of the stored flag; the new flag arrives with the snippet. */
  onToggleSharing: () => void;
}

export function ShareDialog({ snippet, isOpen, onOpenChange, onToggleSharing }: ShareDialogProps) {
  const { isOnline } = useInternet();
  const switchId = useId();
  const shared = snippet.isShared;

  const handleSwitch = () => {
    // Switching off offline is allowed: the write fails and says so, and nothing is exposed.
    if (!shared && !isOnline) {
      notify.error('Internet Required', {
        description: 'You need an internet connection to enable sharing',
      });
      return;
    }
    onToggleSharing();
  };

  return (
    <Dialog open={isOpen} onOpenChange={onOpenChange}>
      <DialogContent>
        <DialogHeader>
          <DialogTitle>Share snippet</DialogTitle>
          <DialogDescription>
            Anyone with the link will be able to view this snippet
          </DialogDescription>
        </DialogHeader>
        <div className="flex items-center justify-between gap-4">
          <Label htmlFor={switchId} className="flex items-center gap-2">
            {shared ? (
              <Link className="h-4 w-4" aria-hidden />
            ) : (
              <Link2Off className="h-4 w-4" aria-hidden />
            )}
            {shared ? 'Sharing enabled' : 'Sharing disabled'}
          </Label>
          <Switch id={switchId} checked={shared} onCheckedChange={handleSwitch} />
        </div>
        {shared && <CopyLinkBox link={publicSnippetLink(snippet.id)} />}
      </DialogContent>
    </Dialog>
  );
}
