import { useAtom } from 'jotai';
import { Monitor, Moon, Sun } from 'lucide-react';
import { useEffect } from 'react';
import { Button } from '@/kit/Button';
import { applyThemeClass } from '@/shell/theme/applyThemeClass';
import { themeAtom, type Theme } from '@/shell/theme/themeAtom';

const CHOICES: { theme: Theme; label: string; Icon: typeof Sun }[] = [
  { theme: 'light', label: 'Light', Icon: Sun },
  { theme: 'dark', label: 'Dark', Icon: Moon },
  { theme: 'system', label: 'System', Icon: Monitor },
];

export function ThemePicker() {
  const [theme, setTheme] = useAtom(themeAtom);

  // "System" is resolved at the moment of the change, as the operating system prefers it then.
  useEffect(() => {
    applyThemeClass(theme);
  }, [theme]);

  return (
    <div className="flex flex-wrap gap-2">
      {CHOICES.map(({ theme: choice, label, Icon }) => (
        <Button
          key={choice}
          variant={theme === choice ? 'default' : 'outline'}
          aria-pressed={theme === choice}
          onClick={() => setTheme(choice)}
        >
          <Icon className="mr-2 h-4 w-4" aria-hidden />
          {label}
        </Button>
      ))}
    </div>
  );
}
