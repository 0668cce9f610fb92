// Places in a document the editor is asked to scroll to. Each carries the time it was made, so a
// repeated jump to the same place is a new target.

export type ScrollTarget =
  | { readonly kind: 'pos'; readonly pos: number; readonly to?: number; readonly ts: number }
  | { readonly kind: 'line'; readonly line: number; readonly ts: number }
  | { readonly kind: 'text'; readonly text: string; readonly ts: number }
  | { readonly kind: 'section'; readonly section: string; readonly ts: number };

type WithoutStamp<T> = T extends unknown ? Omit<T, 'ts'> : never;

/** Stamps a target with the time of its creation. */
export function scrollTarget(target: WithoutStamp<ScrollTarget>, now: number = Date.now()): ScrollTarget {
  return { ...target, ts: now } as ScrollTarget;
}
