// What other features may use of the AI feature; the rest of this folder is its own.
export { AIMetadataButton } from './AIMetadataButton';
export { CodeGenerationPanel } from './codeGeneration/CodeGenerationPanel';
