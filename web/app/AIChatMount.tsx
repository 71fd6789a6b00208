import { lazy, Suspense } from 'react';
import { useLocation } from 'react-router';
import { AIChatButton } from '@/ai/AIChatButton';
import { useAuth } from '@/accounts/authContext';

interface AIChatMountProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
}

// The chat panel (markdown, code blocks) loads as a script of its own once the workspace shows.
const AIChat = lazy(() => import('@/ai/AIChat').then((module) => ({ default: module.AIChat })));

/** The chat lives only in the workspace of a signed-in user. */
export function AIChatMount({ open, onOpenChange }: AIChatMountProps) {
  const { session } = useAuth();
  const { pathname } = useLocation();
  if (!session || pathname !== '/app') return null;
  return (
    <>
      {!open && <AIChatButton onClick={() => onOpenChange(true)} />}
      <Suspense fallback={null}>
        <AIChat open={open} onOpenChange={onOpenChange} />
      </Suspense>
    </>
  );
}
