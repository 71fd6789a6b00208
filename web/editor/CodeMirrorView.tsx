import type { LanguageSupport } from '@codemirror/language';
import { Annotation, Compartment, EditorState, type Extension } from '@codemirror/state';
import { EditorView } from '@codemirror/view';
import { useCallback, useEffect, useLayoutEffect, useRef } from 'react';
import { mergeClassNames } from '@/kit/mergeClassNames';
import {
  activeLineHighlight,
  basicEditing,
  editability,
  editorFont,
  editorLook,
  lineNumberGutter,
} from './codeViewSetup';

export interface CodeMirrorViewProps {
  value: string;
  onChange?: (text: string) => void;
  support?: LanguageSupport;
  dark: boolean;
  fontSize: number;
  readOnly?: boolean;
  lineNumbers?: boolean;
  highlightActiveLine?: boolean;
  /** Fills the height of its box instead of following the text. */
  fill?: boolean;
  className?: string;
}

const fillBox = EditorView.theme({ '&': { height: '100%' }, '.cm-scroller': { overflow: 'auto' } });

type CompartmentName = 'language' | 'look' | 'font' | 'editable' | 'gutter' | 'activeLine';

// Marks the edits that bring in a new `value` from outside, so they are not reported back.
const fromProps = Annotation.define<boolean>();

/** The smallest replacement turning `before` into `after`: the selection maps through it. */
function replacement(before: string, after: string) {
  let start = 0;
  const shorter = Math.min(before.length, after.length);
  while (start < shorter && before.charCodeAt(start) === after.charCodeAt(start)) start++;
  let endBefore = before.length;
  let endAfter = after.length;
  while (
    endBefore > start &&
    endAfter > start &&
    before.charCodeAt(endBefore - 1) === after.charCodeAt(endAfter - 1)
  ) {
    endBefore--;
    endAfter--;
  }
  return { from: start, to: endBefore, insert: after.slice(start, endAfter) };
}

/** One code view of the editor toolkit, kept in step with its props. */
export function CodeMirrorView({
  value,
  onChange,
  support,
  dark,
  fontSize,
  readOnly = false,
  lineNumbers = true,
  highlightActiveLine = true,
  fill = false,
  className,
}: CodeMirrorViewProps) {
  const host = useRef<HTMLDivElement>(null);
  const view = useRef<EditorView | null>(null);
  const compartments = useRef<Record<CompartmentName, Compartment> | null>(null);
  // The text the view holds as far as the props know: what came in, or what it last reported.
  const knownText = useRef(value);
  const onChangeRef = useRef(onChange);
  useLayoutEffect(() => {
    onChangeRef.current = onChange;
  });
  const initial = useRef({
    fill,
    value,
    support,
    dark,
    fontSize,
    readOnly,
    lineNumbers,
    highlightActiveLine,
  });

  useEffect(() => {
    const start = initial.current;
    const parts = {
      language: new Compartment(),
      look: new Compartment(),
      font: new Compartment(),
      editable: new Compartment(),
      gutter: new Compartment(),
      activeLine: new Compartment(),
    };
    compartments.current = parts;
    const created = new EditorView({
      parent: host.current!,
      state: EditorState.create({
        doc: start.value,
        extensions: [
          parts.gutter.of(lineNumberGutter(start.lineNumbers)),
          parts.activeLine.of(activeLineHighlight(start.highlightActiveLine)),
          basicEditing(),
          parts.language.of(start.support ?? []),
          parts.look.of(editorLook(start.dark)),
          parts.font.of(editorFont(start.fontSize)),
          parts.editable.of(editability(start.readOnly)),
          start.fill ? fillBox : [],
          EditorView.updateListener.of((update) => {
            if (!update.docChanged) return;
            if (update.transactions.some((tr) => tr.annotation(fromProps))) return;
            const text = update.state.doc.toString();
            knownText.current = text;
            onChangeRef.current?.(text);
          }),
        ],
      }),
    });
    view.current = created;
    return () => {
      created.destroy();
      view.current = null;
      compartments.current = null;
    };
  }, []);

  const reconfigure = useCallback((name: CompartmentName, extension: Extension) => {
    const parts = compartments.current;
    view.current?.dispatch({ effects: parts?.[name].reconfigure(extension) });
  }, []);

  useEffect(() => reconfigure('language', support ?? []), [reconfigure, support]);
  useEffect(() => reconfigure('look', editorLook(dark)), [reconfigure, dark]);
  useEffect(() => reconfigure('font', editorFont(fontSize)), [reconfigure, fontSize]);
  useEffect(() => reconfigure('editable', editability(readOnly)), [reconfigure, readOnly]);
  useEffect(() => reconfigure('gutter', lineNumberGutter(lineNumbers)), [reconfigure, lineNumbers]);
  useEffect(
    () => reconfigure('activeLine', activeLineHighlight(highlightActiveLine)),
    [reconfigure, highlightActiveLine],
  );

  // A new text from outside replaces only what differs, so the cursor stays where it was.
  useEffect(() => {
    const current = view.current;
    if (!current || value === knownText.current) return;
    knownText.current = value;
    const before = current.state.doc.toString();
    if (before === value) return;
    current.dispatch({ changes: replacement(before, value), annotations: fromProps.of(true) });
  }, [value]);

  return <div ref={host} className={mergeClassNames('min-h-[100px]', className)} />;
}
