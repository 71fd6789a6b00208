import type { ChatContextSnippet, ChatMessage, ChatRequest } from './chatModel';
import type { CodeRequest, ContextSnippet } from './codeModel';
import type { MetadataFragment, MetadataRequest, NamedOption } from './metadataModel';
import { objectAt, optionalList, optionalText, RequestShapeError, textItem } from './requestShape';

// The readers check a parsed body against the record each function takes and return it normalised
// (lists present, absent text as null); anything else is refused with the path of the bad field.

interface CodeFragmentFields {
  title: string | null;
  content: string | null;
  language: string | null;
}

function codeFragment(value: unknown, where: string): CodeFragmentFields {
  const fields = objectAt(value, where);
  return {
    title: optionalText(fields, 'title', where),
    content: optionalText(fields, 'content', where),
    language: optionalText(fields, 'language', where),
  };
}

function metadataFragment(value: unknown, where: string): MetadataFragment {
  const fields = objectAt(value, where);
  return { id: optionalText(fields, 'id', where), ...codeFragment(fields, where) };
}

function namedOption(value: unknown, where: string): NamedOption {
  const fields = objectAt(value, where);
  const name = fields.name;
  if (typeof name !== 'string') throw new RequestShapeError(`${where}.name must be text`);
  return { id: optionalText(fields, 'id', where), name };
}

function contextSnippet(value: unknown, where: string): ContextSnippet {
  const fields = objectAt(value, where);
  return {
    title: optionalText(fields, 'title', where),
    description: optionalText(fields, 'description', where),
    fragments: optionalList(fields, 'fragments', where, codeFragment),
  };
}

function chatSnippet(value: unknown, where: string): ChatContextSnippet {
  return { id: optionalText(objectAt(value, where), 'id', where), ...contextSnippet(value, where) };
}

function chatMessage(value: unknown, where: string): ChatMessage {
  const fields = objectAt(value, where);
  if (fields.role !== 'user' && fields.role !== 'assistant')
    throw new RequestShapeError(`${where}.role must be "user" or "assistant"`);
  if (typeof fields.content !== 'string')
    throw new RequestShapeError(`${where}.content must be text`);
  return { role: fields.role, content: fields.content };
}

export function readMetadataRequest(body: Record<string, unknown>): MetadataRequest {
  if (!Array.isArray(body.fragments))
    throw new RequestShapeError('fragments must be a list of fragments');
  const fragments = optionalList(body, 'fragments', '', metadataFragment);
  if (fragments.length === 0) throw new RequestShapeError('No fragments provided');
  return {
    fragments,
    currentTitle: optionalText(body, 'currentTitle', ''),
    currentDescription: optionalText(body, 'currentDescription', ''),
    folderOptions: optionalList(body, 'folderOptions', '', namedOption),
    tagOptions: optionalList(body, 'tagOptions', '', namedOption),
    languageOptions: optionalList(body, 'languageOptions', '', textItem),
    model: optionalText(body, 'model', ''),
    provider: optionalText(body, 'provider', ''),
  };
}

export function readCodeRequest(body: Record<string, unknown>): CodeRequest {
  if (typeof body.prompt !== 'string' || body.prompt.trim() === '')
    throw new RequestShapeError('Prompt is required');
  return {
    prompt: body.prompt,
    language: optionalText(body, 'language', ''),
    fragments: optionalList(body, 'fragments', '', contextSnippet),
    fragmentTitle: optionalText(body, 'fragmentTitle', ''),
    snippetTitle: optionalText(body, 'snippetTitle', ''),
    snippetDescription: optionalText(body, 'snippetDescription', ''),
    languageOptions: optionalList(body, 'languageOptions', '', textItem),
    model: optionalText(body, 'model', ''),
    provider: optionalText(body, 'provider', ''),
  };
}

export function readChatRequest(body: Record<string, unknown>): ChatRequest {
  const messages = optionalList(body, 'messages', '', chatMessage);
  if (messages.length === 0) throw new RequestShapeError('messages must be a non-empty list');
  return { messages, snippetsContext: optionalList(body, 'snippetsContext', '', chatSnippet) };
}
