import { AlertCircle, Download, RefreshCw } from 'lucide-react';
import { useEffect } from 'react';
import { Button } from '@/kit/Button';
import {
  Dialog,
  DialogContent,
  DialogDescription,
  DialogFooter,
  DialogHeader,
  DialogTitle,
} from '@/kit/Dialog';
import { Progress } from '@/kit/Progress';
import { toast } from '@/kit/useToast';
import type { UpdateProgress } from '@/shell/updates/updateTypes';
import { updateProgressView } from './updateProgressView';

interface UpdateDialogProps {
  isOpen: boolean;
  onOpenChange: (open: boolean) => void;
  /** Downloads and installs the found update; resolves when done and never rejects. */
  onUpdate: () => Promise<void>;
  downloadProgress: UpdateProgress;
}

/** Offers a found update, then follows its download; mounted once beside the routes. */
export function UpdateDialog({
  isOpen,
  onOpenChange,
  onUpdate,
  downloadProgress,
}: UpdateDialogProps) {
  const { percent, downloading, finished, failed } = updateProgressView(downloadProgress);

  // The outcome is told even while the dialog is closed, since this component stays mounted.
  useEffect(() => {
    if (failed) {
      toast({
        title: 'Update Failed',
        description:
          'Failed to download the update. Please check your internet connection and try again.',
        variant: 'destructive',
      });
    } else if (finished) {
      toast({
        title: 'Update Ready',
        description:
          'The update has been downloaded successfully. Restart the app to apply changes.',
      });
    }
  }, [failed, finished]);

  // A titled notice shown over the dialog would take the first Escape for itself; the dialog the
  // user is working in closes first, so the key is caught before the notices see it.
  useEffect(() => {
    if (!isOpen) return;
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key !== 'Escape') return;
      event.stopPropagation();
      onOpenChange(false);
    };
    window.addEventListener('keydown', onKeyDown, true);
    return () => window.removeEventListener('keydown', onKeyDown, true);
  }, [isOpen, onOpenChange]);

  const startUpdate = async () => {
    toast({ title: 'Update Started', description: 'Downloading the latest version...' });
    await onUpdate();
  };

  return (
    <Dialog open={isOpen} onOpenChange={onOpenChange}>
      <DialogContent className="sm:max-w-md">
        <DialogHeader>
          <DialogTitle className="flex items-center gap-2">
            {failed ? (
              <AlertCircle className="h-5 w-5 text-destructive" aria-hidden />
            ) : (
              <Download className="h-5 w-5" aria-hidden />
            )}
            {failed ? 'Update Failed' : 'Update Available'}
          </DialogTitle>
          <DialogDescription>
            {failed
              ? "The update couldn't be downloaded. Please check your connection and try again."
              : 'A new version of the application is available. Would you like to update now?'}
          </DialogDescription>
        </DialogHeader>

        {(downloading || finished) && (
          <div className="space-y-2">
            <Progress value={percent} aria-label="Download progress" />
            <div className="flex justify-between text-sm text-muted-foreground">
              <span>{finished ? 'Download complete!' : 'Downloading update...'}</span>
              <span>{percent}%</span>
            </div>
          </div>
        )}
        {failed && (
          <div className="flex items-center gap-2 text-sm text-destructive">
            <AlertCircle className="h-4 w-4" aria-hidden />
            <span>Download failed. Please try again.</span>
          </div>
        )}

        <DialogFooter className="gap-2 sm:gap-0">
          {downloading ? (
            <Button variant="outline" disabled>
              Downloading...
            </Button>
          ) : finished ? (
            <Button onClick={() => onOpenChange(false)}>Close</Button>
          ) : failed ? (
            <>
              <Button variant="outline" onClick={() => onOpenChange(false)}>
                Cancel
              </Button>
              <Button onClick={() => void onUpdate()}>
                <RefreshCw className="mr-2 h-4 w-4" aria-hidden />
                Retry Update
              </Button>
            </>
          ) : (
            <>
              <Button variant="outline" onClick={() => onOpenChange(false)}>
                Later
              </Button>
              <Button onClick={() => void startUpdate()}>Update Now</Button>
            </>
          )}
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
