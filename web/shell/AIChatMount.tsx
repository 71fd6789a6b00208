import { useLocation } from 'react-router';
import { AIChat } from '@/ai/AIChat';
import { AIChatButton } from '@/ai/AIChatButton';
import { useAuth } from '@/accounts/authContext';

interface AIChatMountProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
}

/** The chat lives only in the workspace of a signed-in user. */
export function AIChatMount({ open, onOpenChange }: AIChatMountProps) {
  const { session } = useAuth();
  const { pathname } = useLocation();
  if (!session || pathname !== '/app') return null;
  return (
    <>
      {!open && <AIChatButton onClick={() => onOpenChange(true)} />}
      <AIChat open={open} onOpenChange={onOpenChange} />
    </>
  );
}
