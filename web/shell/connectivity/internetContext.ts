import { createContext, useContext } from 'react';

export interface InternetState {
  isOnline: boolean;
}

export const InternetContext = createContext<InternetState>({ isOnline: true });

/** The browser's connectivity; {isOnline: true} outside an `InternetProvider`. */
export function useInternet(): InternetState {
  return useContext(InternetContext);
}
