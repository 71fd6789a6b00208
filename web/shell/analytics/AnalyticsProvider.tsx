import { useState, type ReactNode } from 'react';
import { analyticsConfig } from '@/store/buildSettings';
import { analyticsClientFor, type AnalyticsSettings } from './analyticsClient';
import { AnalyticsContext } from './analyticsContext';

export { useAnalytics } from './analyticsContext';

export interface AnalyticsProviderProps {
  children?: ReactNode;
  /** The build's analytics settings unless given. */
  settings?: AnalyticsSettings;
  /** When the client's service may load and start (at once unless given); calls before it wait. */
  startsAfter?: Promise<unknown>;
}

/** Makes the analytics client (exceptions captured) and hands it to every component inside. */
export function AnalyticsProvider({
  children,
  settings = analyticsConfig,
  startsAfter,
}: AnalyticsProviderProps) {
  const [client] = useState(() => analyticsClientFor(settings, startsAfter));
  return <AnalyticsContext.Provider value={client}>{children}</AnalyticsContext.Provider>;
}
