// Work the user does not see, run after the frame that shows a keystroke, so that the frame does not
// wait for it.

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
