// Renders the static pictures of the page shell from the sources beside this script:
// the box logo (257 x 258), the social cover (1564 x 880) and the favicon (16 and 32 px).
// Run: node web/shell/publicChrome/brand/renderBrandImages.mjs
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
// Node runs the TypeScript source as it stands (type stripping), so no build step comes first.
import { launchChromiumWithProfile } from '../../../testSupport/chromium.ts';

const here = dirname(fileURLToPath(import.meta.url));
const publicDir = join(here, '..', '..', '..', 'public');
const markSvg = readFileSync(join(here, 'mark.svg'), 'utf8');

function markPage(width, height) {
  return `<!doctype html><html><body style="margin:0;background:transparent">
<div style="width:${width}px;height:${height}px;display:flex;align-items:center;justify-content:center">
${markSvg.replace('<svg ', `<svg width="${Math.min(width, height)}" height="${Math.min(width, height)}" `)}
</div></body></html>`;
}

// An icon file whose entries are PNG pictures (supported by every current browser and Windows).
function icoFromPngs(entries) {
  const header = Buffer.alloc(6);
  header.writeUInt16LE(0, 0);
  header.writeUInt16LE(1, 2);
  header.writeUInt16LE(entries.length, 4);
  const directory = Buffer.alloc(16 * entries.length);
  let offset = header.length + directory.length;
  entries.forEach(({ size, png }, index) => {
    const at = index * 16;
    directory.writeUInt8(size >= 256 ? 0 : size, at);
    directory.writeUInt8(size >= 256 ? 0 : size, at + 1);
    directory.writeUInt8(0, at + 2);
    directory.writeUInt8(0, at + 3);
    directory.writeUInt16LE(1, at + 4);
    directory.writeUInt16LE(32, at + 6);
    directory.writeUInt32LE(png.length, at + 8);
    directory.writeUInt32LE(offset, at + 12);
    offset += png.length;
  });
  return Buffer.concat([header, directory, ...entries.map((entry) => entry.png)]);
}

const userDataDir = mkdtempSync(join(tmpdir(), 'tavrin-brand-'));
const context = await launchChromiumWithProfile(userDataDir, { viewport: null });
try {
  const shoot = async (width, height, html, baseFile) => {
    const page = await context.newPage();
    await page.setViewportSize({ width, height });
    if (baseFile) await page.goto(`file://${baseFile}`);
    else await page.setContent(html);
    await page.waitForLoadState('load');
    const png = await page.screenshot({
      omitBackground: true,
      clip: { x: 0, y: 0, width, height },
    });
    await page.close();
    return png;
  };

  writeFileSync(join(publicDir, 'tavrin-ai-box.png'), await shoot(257, 258, markPage(257, 258)));
  writeFileSync(
    join(publicDir, 'tavrin-ai-social-cover.png'),
    await shoot(1564, 880, null, join(here, 'social-cover.html')),
  );
  const icons = [];
  for (const size of [16, 32])
    icons.push({ size, png: await shoot(size, size, markPage(size, size)) });
  writeFileSync(join(publicDir, 'favicon.ico'), icoFromPngs(icons));
} finally {
  await context.close();
  rmSync(userDataDir, { recursive: true, force: true });
}
