// Waits in the page's tests bound a hang, never a speed: on a loaded machine a render or a faked
// answer can take more than the one second that testing-library's findBy*/waitFor and vi.waitFor
// wait by default, so they wait as long as a test may run. A test's own limit still holds.
import { vi } from 'vitest';

const WAIT_LIMIT_MS = 30_000;

// Only the tests with a document render with testing-library; the others need not load it.
if (typeof document !== 'undefined') {
  const { configure } = await import('@testing-library/dom');
  configure({ asyncUtilTimeout: WAIT_LIMIT_MS });
}

const waitFor = vi.waitFor.bind(vi);
vi.waitFor = ((callback, options) => waitFor(callback, typeof options === 'number' ? options : { timeout: WAIT_LIMIT_MS, ...options })) as typeof vi.waitFor;
