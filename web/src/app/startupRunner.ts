// Running the page's start-up steps: each is started in its fixed order without waiting for the one
// before it, and each fails on its own (its failure is logged with its tag and the others go on).
// A step marked `once` runs at most once per page life, even when the application root mounts again.

import type { Unlisten } from '../ipc/events';

export interface StartupStep {
  readonly name: string;
  /** Runs at most once per page life. */
  readonly once?: boolean;
  /** The log line's prefix when the step fails. */
  readonly failureTag: string;
  /** Starts the step; may answer a function that undoes what it installed (listeners, timers). */
  run(): Promise<Unlisten | void> | Unlisten | void;
}

const completedOnce = new Set<string>();

/** Starts `steps` in order and answers the function that removes what they installed. */
export function runStartupSteps(steps: readonly StartupStep[], log: (tag: string, error: unknown) => void = (tag, error) => console.warn(tag, error)): Unlisten {
  const cleanups: Unlisten[] = [];
  let stopped = false;
  for (const step of steps) {
    if (step.once === true) {
      if (completedOnce.has(step.name)) continue;
      completedOnce.add(step.name);
    }
    let outcome: ReturnType<StartupStep['run']>;
    try {
      outcome = step.run();
    } catch (error) {
      log(step.failureTag, error);
      continue;
    }
    Promise.resolve(outcome).then(
      (cleanup) => {
        if (typeof cleanup !== 'function') return;
        if (stopped) cleanup();
        else cleanups.push(cleanup);
      },
      (error: unknown) => log(step.failureTag, error),
    );
  }
  return () => {
    stopped = true;
    for (const cleanup of cleanups.splice(0)) cleanup();
  };
}

/** Forgets which one-time steps ran (tests). */
export function resetStartupOnceSteps(): void {
  completedOnce.clear();
}
