import { Loader2 } from 'lucide-react';

export function FullScreenSpinner() {
  return (
    <div className="flex items-center justify-center h-screen" role="status" aria-label="Loading">
      <Loader2 className="h-8 w-8 animate-spin" />
    </div>
  );
}
