// The Cancel of a conversion in progress, as the chat's Stop works: the call carries a key of its
// own, and a cancel aborts the call's request (the bridge then sees its connection close) and asks
// the back end to stop the work under that key, which kills the conversion's child at once.

import { commands } from '../ipc/commands';
import type { ConversionCancel } from '../ipc/files';

/** What a conversion that was cancelled rejects with. */
export class ConversionCancelledError extends Error {
  constructor() {
    super('Conversion cancelled');
    this.name = 'ConversionCancelledError';
  }
}

export function isConversionCancelled(error: unknown): boolean {
  return error instanceof ConversionCancelledError;
}

export interface CancellableConversion {
  readonly cancel: ConversionCancel;
  /** Ends the conversion; its call then rejects, and the caller shows nothing more. */
  readonly stop: () => void;
}

let nextConversion = 0;

/** A new key and abort handle for one conversion call. */
export function cancellableConversion(stopWork: (key: string) => Promise<unknown> = (key) => commands.cancel_chat({ documentId: key })): CancellableConversion {
  nextConversion += 1;
  const key = `conversion-${Date.now().toString(36)}-${nextConversion}`;
  const controller = new AbortController();
  return {
    cancel: { key, signal: controller.signal },
    stop: () => {
      if (controller.signal.aborted) return;
      controller.abort();
      stopWork(key).catch((error: unknown) => console.warn('[conversion] cancel failed:', error));
    },
  };
}

/** `conversion`'s answer, or ConversionCancelledError when it was stopped before it came. */
export async function unlessCancelled<T>(conversion: CancellableConversion, answer: Promise<T>): Promise<T> {
  try {
    const value = await answer;
    if (conversion.cancel.signal.aborted) throw new ConversionCancelledError();
    return value;
  } catch (error) {
    if (conversion.cancel.signal.aborted) throw new ConversionCancelledError();
    throw error;
  }
}
