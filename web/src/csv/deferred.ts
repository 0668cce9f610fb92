// When work the user does not see runs after a keystroke: after the frame that shows it, so that the
// frame does not wait for it, or once the typing pauses, so that a word typed is one piece of work.

import { BURST_QUIET_MS } from './gridHistory';

/** Runs `run` once later; answers how to call it off. */
export type Later = (run: () => void) => () => void;

// A page that draws no frames (a hidden window) runs what waits after this long.
const NO_FRAME_MS = 200;

/** Runs `run` once, in a task after the next frame is drawn (or after a while when no frame comes). */
export const afterNextFrame: Later = (run) => {
  let timer = setTimeout(run, NO_FRAME_MS);
  const frame = requestAnimationFrame(() => {
    clearTimeout(timer);
    timer = setTimeout(run, 0);
  });
  return () => {
    cancelAnimationFrame(frame);
    clearTimeout(timer);
  };
};

/** Runs `run` once the typing pauses as long as ends an undo step; the next keystroke calls it off and asks again. */
export const afterTypingPause: Later = (run) => {
  const timer = setTimeout(run, BURST_QUIET_MS);
  return () => clearTimeout(timer);
};
