// The Keyboard section's capture box and its checks: a key press becomes a shortcut text, and a
// captured shortcut is refused when it cannot fire safely or collides with another binding or with a
// shortcut the system keeps for itself.

import { COMMAND_REGISTRY, effectiveBinding, type Overrides } from '../../stores/commandRegistry';
import { parseShortcut } from '../../keybindings/api';

export const INVALID_FORMAT = 'Invalid shortcut format';
export const NEEDS_MODIFIER = 'Shortcut must include Cmd/Ctrl, or be a function key (F1–F12)';
export const ALREADY_IN_USE = 'This shortcut is already in use';

const RESERVED_EVERYWHERE = [
  'Cmd+Q', 'Cmd+Tab', 'Cmd+Space', 'Cmd+C', 'Cmd+V', 'Cmd+X', 'Cmd+A', 'Cmd+Z', 'Cmd+S', 'Cmd+F', 'Cmd+G',
  'Cmd+=', 'Cmd+-', 'Cmd+0', 'Cmd+I', 'Cmd+E', 'Cmd+Enter', 'Cmd+Shift+K', 'Cmd+Shift+L', 'Cmd+Shift+Z',
];
const RESERVED_OFF_MAC = ['Alt+F4', 'Ctrl+Escape', 'Ctrl+Shift+Escape', 'Alt+Tab'];

/** The shortcuts the system keeps for itself on this platform. */
export const reservedShortcuts = (mac: boolean): readonly string[] => (mac ? RESERVED_EVERYWHERE : [...RESERVED_EVERYWHERE, ...RESERVED_OFF_MAC]);

/** A shortcut in one comparable form: "mod", "shift", "alt" in that order, then the key; null when it does not parse. */
export function normalizeShortcut(text: string): string | null {
  const shortcut = parseShortcut(text);
  if (shortcut === null) return null;
  return [shortcut.primary ? 'mod' : '', shortcut.shift ? 'shift' : '', shortcut.alt ? 'alt' : '', shortcut.key].filter(Boolean).join('+');
}

const FUNCTION_KEY = /^f([1-9]|1[0-2])$/;

export type CaptureOutcome = { readonly kind: 'ignore' } | { readonly kind: 'cancel' } | { readonly kind: 'clear' } | { readonly kind: 'shortcut'; readonly text: string };

export interface CapturedKey {
  readonly key: string;
  readonly metaKey: boolean;
  readonly ctrlKey: boolean;
  readonly shiftKey: boolean;
  readonly altKey: boolean;
}

const MODIFIER_KEYS = new Set(['Shift', 'Control', 'Alt', 'Meta', 'AltGraph', 'OS']);

/** What a key press in the capture box does: a modifier alone waits, Escape cancels, Backspace or Delete clears. */
export function captureKey(press: CapturedKey): CaptureOutcome {
  if (MODIFIER_KEYS.has(press.key)) return { kind: 'ignore' };
  if (press.key === 'Escape') return { kind: 'cancel' };
  if (press.key === 'Backspace' || press.key === 'Delete') return { kind: 'clear' };
  const key = press.key === ' ' ? 'Space' : press.key.length === 1 ? press.key.toUpperCase() : press.key;
  const parts: string[] = [];
  if (press.metaKey || press.ctrlKey) parts.push('Cmd');
  if (press.shiftKey) parts.push('Shift');
  if (press.altKey) parts.push('Alt');
  parts.push(key);
  return { kind: 'shortcut', text: parts.join('+') };
}

/** Who a captured shortcut is for: a window command or an Ostrel. */
export type ShortcutOwner = { readonly commandId: string } | { readonly ostrelId: string };

export interface ShortcutContext {
  readonly overrides: Overrides;
  /** The Ostrels' shortcuts by Ostrel id. */
  readonly ostrelShortcuts: Readonly<Record<string, string>>;
  readonly mac: boolean;
}

/** The refusal text for `text` as the shortcut of `owner`, or null when it may be used. */
export function validateShortcut(text: string, owner: ShortcutOwner, context: ShortcutContext): string | null {
  const shortcut = parseShortcut(text);
  const normalized = normalizeShortcut(text);
  if (shortcut === null || normalized === null) return INVALID_FORMAT;
  if (!shortcut.primary && !FUNCTION_KEY.test(shortcut.key)) return NEEDS_MODIFIER;
  const taken: (string | null)[] = [];
  for (const entry of COMMAND_REGISTRY) {
    if ('commandId' in owner && owner.commandId === entry.id) continue;
    taken.push(effectiveBinding(entry.id, context.overrides));
  }
  taken.push(...reservedShortcuts(context.mac));
  for (const [ostrelId, other] of Object.entries(context.ostrelShortcuts)) {
    if ('ostrelId' in owner && owner.ostrelId === ostrelId) continue;
    taken.push(other);
  }
  return taken.some((other) => other !== null && normalizeShortcut(other) === normalized) ? ALREADY_IN_USE : null;
}
