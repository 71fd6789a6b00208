import { createContext, useContext } from 'react';
import type { AnalyticsClient } from './analyticsClient';

export const AnalyticsContext = createContext<AnalyticsClient | null>(null);

/** The analytics client, or null when analytics is off or no provider is above; callers then skip the call. */
export function useAnalytics(): AnalyticsClient | null {
  return useContext(AnalyticsContext);
}
