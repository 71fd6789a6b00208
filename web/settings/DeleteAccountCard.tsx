import { Trash2 } from 'lucide-react';
import { DeleteAccountButton } from './DeleteAccountButton';

export function DeleteAccountCard() {
  return (
    <section className="space-y-3 rounded-lg border border-destructive/50 bg-destructive/5 p-4">
      <div>
        <h3 className="flex items-center gap-2 text-lg font-medium text-destructive">
          <Trash2 className="h-5 w-5" aria-hidden />
          Delete Account
        </h3>
        <p className="text-sm text-muted-foreground">
          Permanently delete your account and all associated data.
        </p>
      </div>
      <p className="text-sm">
        This will permanently delete your entire account including all your snippets, fragments,
        tags, folders, and authentication data. This action cannot be undone.
      </p>
      <DeleteAccountButton />
    </section>
  );
}
