// The generation of a fill: one file, or a series with its progress and a stop asked between its
// files; the message of a failure, and what a series made. The source's text is read only when the
// generation starts.

import { useRef, useState } from 'react';
import { generateOne, generateSeries, type SeriesRequest, type SingleRequest } from './generate';
import { seriesResultText } from './outputNames';

export interface SeriesResult {
  readonly lines: readonly string[];
  readonly firstPath: string | null;
}

type ReadSource = () => Promise<string>;

/** `onWritten`: a single file was written (the dialog closes). */
export function useGeneration(onWritten: () => void) {
  const [writing, setWriting] = useState(false);
  const [progress, setProgress] = useState<{ readonly done: number; readonly total: number } | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  const [result, setResult] = useState<SeriesResult | null>(null);
  const stopRequested = useRef(false);

  const runSingle = async (request: Omit<SingleRequest, 'sourceText'>, readSource: ReadSource) => {
    setWriting(true);
    setFailure(null);
    const message = await generateOne({ ...request, sourceText: await readSource() });
    setWriting(false);
    if (message === null) onWritten();
    else setFailure(message);
  };

  const runSeries = async (request: Omit<SeriesRequest, 'sourceText' | 'shouldStop' | 'onProgress'>, readSource: ReadSource) => {
    stopRequested.current = false;
    setWriting(true);
    setFailure(null);
    const outcome = await generateSeries({
      ...request,
      sourceText: await readSource(),
      shouldStop: () => stopRequested.current,
      onProgress: (done, total) => setProgress({ done, total }),
    });
    setWriting(false);
    setProgress(null);
    if ('message' in outcome) setFailure(outcome.message);
    else setResult({ lines: [...seriesResultText(outcome), ...(outcome.created.length > 0 ? [`In ${request.folder}`] : [])], firstPath: outcome.created[0]?.createdPath ?? null });
  };

  return {
    writing,
    progress,
    failure,
    result,
    runSingle,
    runSeries,
    /** Asks a running series to stop after the file it is writing. */
    stop(): void {
      stopRequested.current = true;
    },
  };
}
