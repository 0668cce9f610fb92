// The notification of one conversion while it runs. Each has an id of its own, so conversions side
// by side each keep their notice and their Cancel, and the first to end takes only its own away. It
// names the file, and while the conversion waits for its turn behind others (the back end says so
// by the "conversion:queue" event under the call's key) it says how many are running.

import type { CancellableConversion } from './conversionCancel';
import { cancelAction, type ConversionToasts, type FollowQueue } from './conversionServices';

/** What a conversion waiting for its turn says. */
export const waitingForTurn = (running: number): string =>
  running === 1 ? 'Waiting for its turn: 1 other conversion is running' : `Waiting for its turn: ${running} other conversions are running`;

export interface ConversionNotice {
  /** The notification's id. */
  readonly id: string;
  /** Takes the notification away. */
  end(): void;
}

/** Shows `text` about `fileName` with the conversion's Cancel, under an id of its own, until `end`. */
export function showConversionNotice(
  toasts: ConversionToasts,
  kind: string,
  text: string,
  fileName: string,
  conversion: CancellableConversion,
  followQueue?: FollowQueue,
): ConversionNotice {
  const id = `${kind}:${conversion.cancel.key}`;
  const show = (running: number | null) =>
    toasts.loading(text, { id, description: running === null ? fileName : `${fileName}: ${waitingForTurn(running)}`, action: cancelAction(conversion) });
  show(null);
  const stopFollowing = followQueue?.(conversion.cancel.key, show);
  return {
    id,
    end: () => {
      stopFollowing?.();
      toasts.dismiss(id);
    },
  };
}
