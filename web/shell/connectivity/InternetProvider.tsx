import { useEffect, useMemo, useState, type ReactNode } from 'react';
import { toast } from '@/kit/toastStore';
import { InternetContext } from './internetContext';

export { useInternet } from './internetContext';

/** Follows the window's online and offline events and announces each with a titled notice. */
export function InternetProvider({ children }: { children?: ReactNode }) {
  const [isOnline, setIsOnline] = useState(() =>
    typeof navigator === 'undefined' ? true : navigator.onLine,
  );

  useEffect(() => {
    const handleOnline = () => {
      setIsOnline(true);
      toast({ title: 'Connected', description: 'Internet connection restored' });
    };
    const handleOffline = () => {
      setIsOnline(false);
      toast({ title: 'Offline', description: 'No internet connection', variant: 'destructive' });
    };
    window.addEventListener('online', handleOnline);
    window.addEventListener('offline', handleOffline);
    return () => {
      window.removeEventListener('online', handleOnline);
      window.removeEventListener('offline', handleOffline);
    };
  }, []);

  const value = useMemo(() => ({ isOnline }), [isOnline]);
  return <InternetContext.Provider value={value}>{children}</InternetContext.Provider>;
}
