import { Button } from '@/kit/Button';
import { TabsContent } from '@/kit/Tabs';
import type { AuthFormMode } from './authFormSchema';
import { AuthForm } from './AuthForm';

interface AuthModeTabProps {
  mode: AuthFormMode;
  heading: string;
  /** The line under the form that offers the other tab. */
  switchQuestion: string;
  switchLabel: string;
  onSwitch: () => void;
}

/** One tab of the auth page: its heading, its form, and the way to the other tab. */
export function AuthModeTab({
  mode,
  heading,
  switchQuestion,
  switchLabel,
  onSwitch,
}: AuthModeTabProps) {
  return (
    <TabsContent value={mode} className="mt-6 space-y-6">
      <h1 className="text-center text-2xl font-semibold tracking-tight">{heading}</h1>
      <AuthForm mode={mode} />
      <p className="text-center text-sm text-muted-foreground">
        {switchQuestion}{' '}
        <Button type="button" variant="link" className="h-auto p-0" onClick={onSwitch}>
          {switchLabel}
        </Button>
      </p>
    </TabsContent>
  );
}
