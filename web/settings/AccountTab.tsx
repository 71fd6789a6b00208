import { useAuth } from '@/accounts';
import { Separator } from '@/kit/Separator';
import { ProfileForm } from './ProfileForm';
import { SignOutButton } from './SignOutButton';

export function AccountTab() {
  const { profile } = useAuth();
  return (
    <div className="space-y-6">
      <ProfileForm
        defaultValues={{
          first_name: profile?.first_name ?? '',
          last_name: profile?.last_name ?? '',
          email: profile?.email ?? '',
        }}
      />
      <Separator />
      <div className="space-y-3">
        <h3 className="text-lg font-medium">Account Actions</h3>
        <SignOutButton />
      </div>
    </div>
  );
}
