// Keeping a native application menu informed of the accelerators and the Ostrel entries. This
// platform has no such menu (the back end accepts both calls and does nothing), but the page sends the
// same calls so that one can be added without touching the page.

import { COMMAND_REGISTRY, effectiveBinding, type Overrides } from '../stores/commandRegistry';
import type { OstrelEntry } from './bindings';
import { ostrelCommandId } from './bindings';

/** Sends a value only when it differs from the last one sent; a failure forgets the last value. */
export class ChangeSender<T> {
  private m_lastSent: string | null = null;
  private m_everSent = false;
  private readonly m_send: (value: T) => Promise<unknown>;
  private readonly m_failureTag: string;

  constructor(send: (value: T) => Promise<unknown>, failureTag: string) {
    this.m_send = send;
    this.m_failureTag = failureTag;
  }

  /**
   * Offers `value`; `idle` says there is nothing worth sending yet (no overrides, no Ostrels), which
   * sends nothing unless something was sent before in this page life. Resolves when the call ended.
   */
  async offer(value: T, idle: boolean): Promise<void> {
    if (idle && !this.m_everSent) return;
    const json = JSON.stringify(value);
    if (json === this.m_lastSent) return;
    this.m_lastSent = json;
    this.m_everSent = true;
    try {
      await this.m_send(value);
    } catch (error) {
      console.warn(this.m_failureTag, error);
      this.m_lastSent = null;
    }
  }
}

/** Every registry command with its effective binding text, null for none. */
export function acceleratorMap(overrides: Overrides): Record<string, string | null> {
  const map: Record<string, string | null> = {};
  for (const entry of COMMAND_REGISTRY) map[entry.id] = effectiveBinding(entry.id, overrides);
  return map;
}

/** The menu entries of the Ostrel catalogue, in catalogue order. */
export function ostrelMenuItems(catalogue: readonly OstrelEntry[]): { id: string; label: string }[] {
  return catalogue.map((ostrel) => ({ id: ostrelCommandId(ostrel.id), label: ostrel.name }));
}
