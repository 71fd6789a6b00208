// What other features may use of the export feature; the rest of this folder is its own.
export { CodeScreenshotDialog } from './CodeScreenshotDialog';
export { ExportPdfDialog } from './ExportPdfDialog';
export { ShareDialog } from './ShareDialog';
