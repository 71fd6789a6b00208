import { useAtomValue } from 'jotai';
import { Moon } from 'lucide-react';
import { useId } from 'react';
import {
  codeFontSizeAtom,
  defaultLanguageAtom,
  lowercaseTagsAtom,
  tagDelimiterAtom,
} from '@/data/atoms';
import { Input } from '@/kit/Input';
import { Label } from '@/kit/Label';
import { Separator } from '@/kit/Separator';
import { Slider } from '@/kit/Slider';
import { Switch } from '@/kit/Switch';
import { LanguageSelect } from '@/editor/LanguageSelect';
import { AccentColorPicker } from './AccentColorPicker';
import { ThemePicker } from './ThemePicker';
import type { StartAtLogin } from './useStartAtLogin';
import type { useSettingWriters } from './useSettingWriters';

interface EditorTabProps {
  writers: ReturnType<typeof useSettingWriters>;
  startAtLogin: StartAtLogin;
}

export function EditorTab({ writers, startAtLogin }: EditorTabProps) {
  const defaultLanguage = useAtomValue(defaultLanguageAtom);
  const codeFontSize = useAtomValue(codeFontSizeAtom);
  const lowercaseTags = useAtomValue(lowercaseTagsAtom);
  const tagDelimiter = useAtomValue(tagDelimiterAtom);
  const ids = {
    fontSize: useId(),
    lowercase: useId(),
    delimiter: useId(),
    delimiterHelp: useId(),
    autostart: useId(),
  };

  return (
    <div className="space-y-6">
      <section className="space-y-4">
        <h3 className="flex items-center gap-2 text-lg font-medium">
          <Moon className="h-5 w-5" aria-hidden />
          Appearance
        </h3>
        <ThemePicker />
        <AccentColorPicker />
      </section>

      <Separator />
      <section className="space-y-4">
        <h3 className="text-lg font-medium">Code Preferences</h3>
        <div className="space-y-2">
          <Label>Default language for new fragments</Label>
          <LanguageSelect
            value={defaultLanguage}
            onValueChange={writers.saveDefaultLanguage}
            className="h-10 w-full text-sm sm:w-64"
          />
        </div>
        <div className="space-y-3">
          <div className="flex items-center justify-between">
            <Label id={ids.fontSize}>Code editor font size</Label>
            <span className="text-sm text-muted-foreground">{codeFontSize}px</span>
          </div>
          <Slider
            aria-labelledby={ids.fontSize}
            min={12}
            max={20}
            step={1}
            value={[codeFontSize]}
            onValueChange={([value]) => {
              if (value !== undefined) writers.saveCodeFontSize(value);
            }}
          />
          <div className="flex justify-between text-xs text-muted-foreground">
            <span>12px</span>
            <span>20px</span>
          </div>
        </div>
      </section>

      <Separator />
      <section className="space-y-4">
        <h3 className="text-lg font-medium">AI-Generated Tag Preferences</h3>
        <div className="flex items-center justify-between gap-4">
          <div className="space-y-1">
            <Label htmlFor={ids.lowercase}>Generate lowercase tags</Label>
            <p className="text-sm text-muted-foreground">
              AI will generate tags in lowercase format
            </p>
          </div>
          <Switch
            id={ids.lowercase}
            checked={lowercaseTags}
            onCheckedChange={writers.saveLowercaseTags}
          />
        </div>
        <div className="space-y-2">
          <Label htmlFor={ids.delimiter}>Word separator for AI tags</Label>
          <Input
            id={ids.delimiter}
            aria-describedby={ids.delimiterHelp}
            placeholder="Enter separator (e.g., -, _, space)"
            value={tagDelimiter}
            onChange={(event) => writers.saveTagDelimiter(event.target.value)}
          />
          <p id={ids.delimiterHelp} className="text-sm text-muted-foreground">
            Character(s) to separate words within AI-generated tags (e.g.,
            &quot;machine-learning&quot; vs &quot;machine_learning&quot;)
          </p>
        </div>
      </section>

      {startAtLogin.available && (
        <>
          <Separator />
          <section className="space-y-4">
            <h3 className="text-lg font-medium">Desktop App</h3>
            <div className="flex items-center justify-between gap-4">
              <div className="space-y-1">
                <Label htmlFor={ids.autostart}>Start at login</Label>
                <p className="text-sm text-muted-foreground">
                  Launch the desktop app automatically when you sign in to your computer.
                </p>
              </div>
              <Switch
                id={ids.autostart}
                checked={startAtLogin.enabled}
                disabled={startAtLogin.busy}
                onCheckedChange={(next) => void startAtLogin.setEnabled(next)}
              />
            </div>
            {startAtLogin.error && <p className="text-sm text-destructive">{startAtLogin.error}</p>}
          </section>
        </>
      )}
    </div>
  );
}
