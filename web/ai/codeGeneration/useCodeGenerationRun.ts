import { useAtom, useAtomValue } from 'jotai';
import { useEffect, useLayoutEffect, useRef, useState } from 'react';
import { multiSelectModeAtom, selectedSnippetIdsAtom } from '@/data/atoms';
import { errorMessage } from '@/data/libraryMutation';
import { isDefaultSnippetTitle } from '@/data/snippetTitles';
import type { Snippet } from '@/data/snippetTypes';
import type { UseSnippetsResult } from '@/data/useSnippets';
import type { UpdateSnippetInput } from '@/data/snippetWriteInputs';
import { notify } from '@/kit/notify';
import { useInternet } from '@/shell/connectivity/internetContext';
import { backendClient } from '@/store/backendClient';
import { languageOptionList } from '@/editor/languageOptions';
import { RunMarks } from '../runMarks';
import { codeGenerationContext } from './codeGenerationContext';
import { generateCode, type GenerateCodeResponse } from './generateCode';
import { mergeGeneratedDescription } from './mergeGeneratedDescription';
import { nextProgress, PROGRESS_START, PROGRESS_STEP_MS } from './progressCurve';
import { validateCodeGeneration } from './validateCodeGeneration';

export interface CodeGenerationTarget {
  fragmentId: string;
  snippetId: string;
  language: string | null | undefined;
  snippet: Snippet | null;
  snippets: UseSnippetsResult;
  provider: string;
  model: string;
  onCodeGenerated: (code: string) => void;
}

/** The prompt, the running flag, the waiting bar and the run itself of one generation panel. */
export function useCodeGenerationRun(target: CodeGenerationTarget) {
  const { isOnline } = useInternet();
  const selectedIds = useAtomValue(selectedSnippetIdsAtom);
  const [multiSelectMode, setMultiSelectMode] = useAtom(multiSelectModeAtom);
  const [prompt, setPrompt] = useState('');
  const [running, setRunning] = useState(false);
  const [progress, setProgress] = useState(0);
  const [marks] = useState(() => new RunMarks());
  const timer = useRef<ReturnType<typeof setInterval> | null>(null);

  // The description this panel generated last, and for which fragment: given another fragment,
  // the panel no longer knows it.
  const lastDescription = useRef<{ fragmentId: string; text: string } | null>(null);

  // The answer is written against the record as stored when it arrives, not as it was sent.
  const latest = useRef(target);
  useLayoutEffect(() => {
    latest.current = target;
  });

  const stopProgress = () => {
    if (timer.current !== null) clearInterval(timer.current);
    timer.current = null;
    setProgress(0);
  };
  useEffect(() => stopProgress, []);

  const startProgress = () => {
    stopProgress();
    setProgress(PROGRESS_START);
    timer.current = setInterval(() => setProgress(nextProgress), PROGRESS_STEP_MS);
  };

  const writeAnswer = (answer: GenerateCodeResponse) => {
    const { fragmentId, snippetId, snippet, snippets, onCodeGenerated } = latest.current;
    snippets.updateFragment.mutate({
      id: fragmentId,
      snippetId,
      title: answer.fragmentTitle || null,
      content: answer.code,
      language: answer.language ? answer.language.toLowerCase() : null,
    });
    onCodeGenerated(answer.code);

    const write: UpdateSnippetInput = { id: snippetId };
    if (answer.snippetTitle && isDefaultSnippetTitle(snippet?.title))
      write.title = answer.snippetTitle;
    if (answer.description) {
      const previous = lastDescription.current;
      write.description = mergeGeneratedDescription(
        snippet?.description,
        answer.description,
        previous?.fragmentId === fragmentId ? previous.text : null,
      );
      lastDescription.current = { fragmentId, text: answer.description };
    }
    if (write.title !== undefined || write.description !== undefined)
      snippets.updateSnippet.mutate(write);
  };

  const generate = async () => {
    const { snippet, snippets, fragmentId, language, provider, model } = target;
    const check = validateCodeGeneration(isOnline, prompt, snippet);
    if (!check.valid) {
      notify.error(check.message);
      return;
    }
    const mark = marks.start();
    const selectionWasOn = multiSelectMode;
    setRunning(true);
    startProgress();
    try {
      const { data } = await backendClient.auth.getUser();
      if (!data.user) {
        notify.error('You must be logged in to generate code');
        return;
      }
      const fragments = codeGenerationContext(snippet!, snippets.snippets, selectedIds);
      console.log('Calling generate-code function with model:', model, 'provider:', provider);
      if (mark.cancelled) return;
      let answer: GenerateCodeResponse;
      try {
        answer = await generateCode(
          {
            prompt,
            language,
            fragments,
            fragmentTitle: snippet!.fragments.find((f) => f.id === fragmentId)?.title ?? '',
            snippetTitle: snippet!.title,
            snippetDescription: snippet!.description,
            provider,
            model,
            languageOptions: languageOptionList.map((option) => option.value),
          },
          backendClient,
        );
      } catch (error) {
        if (mark.cancelled) return;
        console.error('API call error:', error);
        throw error;
      }
      if (mark.cancelled) return;
      setProgress(100);
      writeAnswer(answer);
      notify.success('Code generated successfully!');
      setPrompt('');
    } catch (error) {
      console.error('Error generating code:', error);
      notify.error(`Failed to generate code: ${errorMessage(error)}`);
    } finally {
      if (marks.isLatest(mark)) {
        stopProgress();
        setRunning(false);
      }
      if (selectionWasOn) setMultiSelectMode(false);
    }
  };

  const cancel = () => {
    marks.cancelLatest();
    stopProgress();
    setRunning(false);
    notify.info('Code generation cancelled');
  };

  return {
    prompt,
    setPrompt,
    running,
    progress,
    generate: () => void generate(),
    cancel,
  };
}
