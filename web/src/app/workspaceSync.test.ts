import { describe, expect, it } from 'vitest';
import { focusThrottle, FOCUS_SYNC_INTERVAL_MS } from './workspaceSync';

describe('synchronising on window focus', () => {
  it('runs on the first focus and then at most once per 30 seconds', () => {
    let now = 1_000;
    const due = focusThrottle(FOCUS_SYNC_INTERVAL_MS, () => now);
    expect(due()).toBe(true);
    now += 10_000;
    expect(due()).toBe(false);
    now += 20_000;
    expect(due()).toBe(true);
  });
});
