import { useAtomValue } from 'jotai';
import { Download } from 'lucide-react';
import { useRef, useState } from 'react';
import type { Fragment } from '@/data/snippetTypes';
import { Button } from '@/kit/Button';
import { themeAtom } from '@/shell/theme/themeAtom';
import { saveScreenshot } from './saveScreenshot';
import { ScreenshotControls } from './ScreenshotControls';
import {
  fragmentScreenshotTitle,
  initialScreenshotOptions,
  type ScreenshotOptions,
} from './screenshotOptions';
import { ScreenshotPreview } from './ScreenshotPreview';

interface CodeScreenshotEditorProps {
  fragment: Fragment;
}

export function CodeScreenshotEditor({ fragment }: CodeScreenshotEditorProps) {
  const theme = useAtomValue(themeAtom);
  const [options, setOptions] = useState<ScreenshotOptions>(() =>
    initialScreenshotOptions(fragment, theme),
  );
  const [shownFragmentId, setShownFragmentId] = useState(fragment.id);
  const previewRef = useRef<HTMLDivElement>(null);

  // Another fragment brings its own title and language; the other settings stay.
  if (shownFragmentId !== fragment.id) {
    setShownFragmentId(fragment.id);
    setOptions((current) => ({
      ...current,
      title: fragmentScreenshotTitle(fragment),
      language: fragment.language ?? 'plaintext',
    }));
  }

  const change = (changes: Partial<ScreenshotOptions>) =>
    setOptions((current) => ({ ...current, ...changes }));

  const download = () => {
    if (previewRef.current) void saveScreenshot(previewRef.current, options.title);
  };

  return (
    <div className="space-y-6">
      <ScreenshotControls options={options} onChange={change} />
      <div className="flex justify-end">
        <Button onClick={download}>
          <Download /> Download Screenshot
        </Button>
      </div>
      <ScreenshotPreview ref={previewRef} options={options} code={fragment.content ?? ''} />
    </div>
  );
}
