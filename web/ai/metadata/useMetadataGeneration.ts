import { useState } from 'react';
import { notify } from '@/kit/notify';
import { backendClient } from '@/store/backendClient';
import { RunMarks } from '../runMarks';
import { runMetadataGeneration, type MetadataRunInput } from './runMetadataGeneration';

export interface MetadataStart extends MetadataRunInput {
  readOnly: boolean;
}

/** The header's metadata run: one press starts it, a press while it runs cancels it. */
export function useMetadataGeneration() {
  const [inProgress, setInProgress] = useState(false);
  const [marks] = useState(() => new RunMarks());

  const start = async (input: MetadataStart) => {
    if (input.snippet.fragments.length === 0) {
      notify.error('No fragments to use for generation');
      return;
    }
    if (input.readOnly) {
      notify.error('Cannot generate metadata while in read-only mode');
      return;
    }
    const mark = marks.start();
    setInProgress(true);
    notify.info('Generating metadata...');
    try {
      await runMetadataGeneration(input, mark, backendClient);
    } finally {
      if (marks.isLatest(mark)) setInProgress(false);
    }
  };

  const cancel = () => {
    marks.cancelLatest();
    setInProgress(false);
    notify.info('Metadata generation cancelled');
  };

  return {
    inProgress,
    press: (input: MetadataStart) => (inProgress ? cancel() : void start(input)),
  };
}
