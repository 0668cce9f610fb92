// The HTML page of an RTF or OpenDocument file for the preview pane, as a conversion the user may
// stop: it carries a key of its own, so its Cancel (or the pane going away) ends its child at once,
// and its pane says while it waits for its turn behind other conversions.

import { convertToHtmlPreview } from '../ipc/files';
import { cancellableConversion, unlessCancelled } from './conversionCancel';
import { followConversionQueue } from './conversionServices';

export interface PreviewConversion {
  /** The page, or the conversion's failure (ConversionCancelledError once stopped). */
  readonly html: Promise<string>;
  /** Stops the conversion while it runs; nothing once it has answered. */
  readonly stop: () => void;
}

/** Converts `path` for its preview; `onQueue` hears the number running while it waits, and null once its turn came. */
export function convertForPreview(path: string, onQueue: (running: number | null) => void): PreviewConversion {
  const conversion = cancellableConversion();
  const stopFollowing = followConversionQueue(conversion.cancel.key, onQueue);
  let answered = false;
  const html = unlessCancelled(conversion, convertToHtmlPreview(path, conversion.cancel.key, conversion.cancel.signal)).finally(() => {
    answered = true;
    stopFollowing();
  });
  return {
    html,
    stop: () => {
      if (!answered) conversion.stop();
    },
  };
}
