import { Plus } from 'lucide-react';
import { Button } from '@/kit/Button';

interface EmptyFragmentsStateProps {
  onAddFragment: () => void;
  disabled?: boolean;
}

export function EmptyFragmentsState({ onAddFragment, disabled = false }: EmptyFragmentsStateProps) {
  return (
    <div className="flex h-full flex-col items-center justify-center gap-3 p-8 text-center">
      <h3 className="text-lg font-semibold">No Code Fragments</h3>
      <p className="text-sm text-muted-foreground">
        This snippet doesn&apos;t have any code fragments yet. Add one to get started.
      </p>
      <Button onClick={onAddFragment} disabled={disabled}>
        <Plus /> Add Fragment
      </Button>
    </div>
  );
}
