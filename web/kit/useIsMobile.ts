import { useAtom } from 'jotai';
import { useEffect } from 'react';
import { isMobileAtom, MOBILE_BREAKPOINT_PX } from './isMobileAtom';

export { isMobileAtom } from './isMobileAtom';

/** Keeps `isMobileAtom` in step with the window width and returns it. */
export function useIsMobile(): boolean {
  const [isMobile, setIsMobile] = useAtom(isMobileAtom);

  useEffect(() => {
    const measure = () => setIsMobile(window.innerWidth < MOBILE_BREAKPOINT_PX);
    measure();
    window.addEventListener('resize', measure);
    return () => window.removeEventListener('resize', measure);
  }, [setIsMobile]);

  return isMobile;
}
