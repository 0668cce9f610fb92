// Inspections of playbook files, at most three at a time. Asking again for a path already asked is
// ignored unless it is a refresh, which goes to the head of the queue; an answer is dropped when the
// states were reset or a newer request for the same path was made meanwhile.

export const MAX_INSPECTIONS = 3;

export type InspectionState<T> = { readonly status: 'loading' } | { readonly status: 'ready'; readonly inspection: T } | { readonly status: 'error'; readonly message: string };

export interface InspectionQueue {
  request(path: string, refresh?: boolean): void;
  reset(): void;
}

export function createInspectionQueue<T>(
  inspect: (path: string) => Promise<T>,
  onState: (path: string, state: InspectionState<T>) => void,
  errorMessage: (error: unknown) => string,
): InspectionQueue {
  let generation = 0;
  let running = 0;
  const waiting: string[] = [];
  const asked = new Map<string, number>();
  let ticket = 0;

  const pump = () => {
    while (running < MAX_INSPECTIONS && waiting.length > 0) {
      const path = waiting.shift() as string;
      const mine = asked.get(path);
      const startedIn = generation;
      running += 1;
      void inspect(path)
        .then(
          (inspection): InspectionState<T> => ({ status: 'ready', inspection }),
          (error: unknown): InspectionState<T> => ({ status: 'error', message: errorMessage(error) }),
        )
        .then((state) => {
          if (startedIn !== generation) return;
          running -= 1;
          if (asked.get(path) === mine) onState(path, state);
          pump();
        });
    }
  };

  return {
    request(path, refresh = false) {
      if (asked.has(path) && !refresh) return;
      ticket += 1;
      asked.set(path, ticket);
      const queued = waiting.indexOf(path);
      if (queued !== -1) waiting.splice(queued, 1);
      if (refresh) waiting.unshift(path);
      else waiting.push(path);
      onState(path, { status: 'loading' });
      pump();
    },
    reset() {
      generation += 1;
      running = 0;
      waiting.length = 0;
      asked.clear();
    },
  };
}
