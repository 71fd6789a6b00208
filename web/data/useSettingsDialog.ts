import { useAtomValue, useSetAtom } from 'jotai';
import {
  closeSettingsAtom,
  openSettingsAtom,
  setSettingsTabAtom,
  settingsOpenAtom,
  settingsTabAtom,
} from './atoms';

/** Opens and closes the settings dialog, on a given tab. */
export function useSettingsDialog() {
  return {
    isOpen: useAtomValue(settingsOpenAtom),
    activeTab: useAtomValue(settingsTabAtom),
    openSettings: useSetAtom(openSettingsAtom),
    closeSettings: useSetAtom(closeSettingsAtom),
    setActiveTab: useSetAtom(setSettingsTabAtom),
  };
}
