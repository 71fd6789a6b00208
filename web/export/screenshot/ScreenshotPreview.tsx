import type { Ref } from 'react';
import { mergeClassNames } from '@/kit/mergeClassNames';
import { siteConfig } from '@/store/buildSettings';
import { CodeEditor } from '@/editor/CodeEditor';
import { screenshotBackground } from './screenshotBackgrounds';
import type { ScreenshotOptions } from './screenshotOptions';

const WINDOW_DOTS = ['rgb(239, 68, 68)', 'rgb(234, 179, 8)', 'rgb(34, 197, 94)'];

interface ScreenshotPreviewProps {
  options: ScreenshotOptions;
  code: string;
  ref?: Ref<HTMLDivElement>;
}

/** The element that becomes the picture: backdrop, card, optional window bar, code and mark. */
export function ScreenshotPreview({ options, code, ref }: ScreenshotPreviewProps) {
  const dark = options.darkMode;
  return (
    <div
      ref={ref}
      data-testid="screenshot-preview"
      className={mergeClassNames(
        'overflow-hidden rounded-lg shadow-lg',
        screenshotBackground(options.background).style,
      )}
      style={{ padding: options.padding }}
    >
      <div
        className={mergeClassNames(
          // The card's own theme class gives the code view's gutter the picture's colours.
          'relative max-w-full overflow-hidden rounded-lg shadow-xl',
          dark ? 'dark' : 'light',
          // Fold markers are controls, not code; the watermark gets room below the last line.
          '[&_.cm-foldGutter]:hidden!',
          options.showWatermark && '[&_.cm-content]:pb-18!',
        )}
        style={{ backgroundColor: dark ? 'rgb(31, 41, 55)' : 'rgb(255, 255, 255)' }}
        data-picture-card
      >
        {options.windowControls && (
          <div
            className="flex items-center"
            style={{
              padding: '8px 16px',
              backgroundColor: dark ? 'rgb(17, 24, 39)' : 'rgb(243, 244, 246)',
              borderBottom: `1px solid ${dark ? 'rgb(55, 65, 81)' : 'rgb(229, 231, 235)'}`,
            }}
          >
            <div className="flex shrink-0 gap-2">
              {WINDOW_DOTS.map((color) => (
                <span
                  key={color}
                  className="block h-3 w-3 rounded-full"
                  style={{ backgroundColor: color }}
                />
              ))}
            </div>
            <div
              className="min-w-0 flex-1 truncate text-center text-sm"
              style={{ color: 'rgb(107, 114, 128)' }}
              data-testid="screenshot-title"
            >
              {options.title}
            </div>
            {/* Balances the dots so the title sits in the middle of the bar. */}
            <div className="w-[52px] shrink-0" aria-hidden />
          </div>
        )}
        <CodeEditor
          language={options.language}
          value={code}
          readOnly
          hideExpand
          disableLineHighlight
          hideLineNumbers={options.hideLineNumbers}
          themeOverride={dark ? 'dark' : 'light'}
        />
        {options.showWatermark && (
          <div className="absolute bottom-4 right-4 flex items-center gap-2 opacity-70">
            <img
              src="/tavrin-ai-box.png"
              alt={siteConfig.siteName}
              width={40}
              height={40}
              className="h-10 w-10"
            />
            <span
              className="font-medium"
              style={{ color: dark ? 'rgb(243, 244, 246)' : 'rgb(31, 41, 55)' }}
            >
              {siteConfig.siteName}
            </span>
          </div>
        )}
      </div>
    </div>
  );
}
