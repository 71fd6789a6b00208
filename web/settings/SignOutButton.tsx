import { useSetAtom } from 'jotai';
import { LogOut } from 'lucide-react';
import { useNavigate } from 'react-router';
import { useAuth } from '@/accounts/authContext';
import { closeSettingsAtom } from '@/data/atoms';
import { Button } from '@/kit/Button';
import { accentColorAtom } from '@/shell/theme/accentColors';

/** Signs out and always ends on "/auth" with the accent colour back to grey. */
export function SignOutButton() {
  const { signOut } = useAuth();
  const navigate = useNavigate();
  const setAccentColor = useSetAtom(accentColorAtom);
  const closeSettings = useSetAtom(closeSettingsAtom);

  const handleSignOut = async () => {
    // signOut reports its own failures and always returns.
    await signOut();
    setAccentColor('grey');
    void navigate('/auth');
    closeSettings();
  };

  return (
    <Button
      variant="destructive"
      className="w-full justify-start"
      onClick={() => void handleSignOut()}
    >
      <LogOut className="mr-2 h-4 w-4" aria-hidden />
      Sign Out
    </Button>
  );
}
