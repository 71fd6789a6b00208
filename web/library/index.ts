// What other features may use of the library feature; the rest of this folder is its own.
export { TagColorPicker } from './TagColorPicker';
