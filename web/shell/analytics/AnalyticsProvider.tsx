import { useState, type ReactNode } from 'react';
import { analyticsConfig } from '@/store/buildSettings';
import { analyticsClientFor, type AnalyticsSettings } from './analyticsClient';
import { AnalyticsContext } from './analyticsContext';

export { useAnalytics } from './analyticsContext';

export interface AnalyticsProviderProps {
  children?: ReactNode;
  /** The build's analytics settings unless given. */
  settings?: AnalyticsSettings;
}

/** Starts the analytics client (exceptions captured) and hands it to every component inside. */
export function AnalyticsProvider({
  children,
  settings = analyticsConfig,
}: AnalyticsProviderProps) {
  const [client] = useState(() => analyticsClientFor(settings));
  return <AnalyticsContext.Provider value={client}>{children}</AnalyticsContext.Provider>;
}
