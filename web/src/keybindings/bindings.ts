// The list of active key bindings and the choice of the command a key press runs.

import { COMMAND_REGISTRY, effectiveBinding, type Overrides } from '../stores/commandRegistry';
import { parseShortcut, shortcutMatches, type KeyPress, type Shortcut } from './shortcut';

export interface ActiveBinding {
  readonly commandId: string;
  readonly shortcut: Shortcut;
  readonly skipInEditor: boolean;
}

/** An Ostrel of the catalogue as the key bindings need it. */
export interface OstrelEntry {
  readonly id: string;
  readonly name: string;
}

export const ostrelCommandId = (ostrelId: string) => `ostrel:${ostrelId}`;

/**
 * The bindings in the order they are tried: the registry's effective bindings (unbound or unparsable
 * ones left out), then the Ostrel shortcuts that parse.
 */
export function buildBindings(overrides: Overrides, ostrelShortcuts: Readonly<Record<string, string>> = {}): ActiveBinding[] {
  const bindings: ActiveBinding[] = [];
  for (const entry of COMMAND_REGISTRY) {
    const text = effectiveBinding(entry.id, overrides);
    if (text === null) continue;
    const shortcut = parseShortcut(text);
    if (shortcut !== null) bindings.push({ commandId: entry.id, shortcut, skipInEditor: entry.skipInEditor });
  }
  for (const [ostrelId, text] of Object.entries(ostrelShortcuts)) {
    // An invalid text logs the parser's warning and then this one, naming the Ostrel.
    const shortcut = typeof text === 'string' ? parseShortcut(text) : null;
    if (shortcut === null) {
      console.warn(`[ostrelsBindings] Invalid shortcut "${String(text)}" for ostrel "${ostrelId}"`);
      continue;
    }
    bindings.push({ commandId: ostrelCommandId(ostrelId), shortcut, skipInEditor: false });
  }
  return bindings;
}

/**
 * The command a key press runs: the first binding that matches and has a handler, skipping the
 * editor-reserved ones while the focus is in the editor. Null when none.
 */
export function commandForKeyPress(
  press: KeyPress,
  bindings: readonly ActiveBinding[],
  hasHandler: (commandId: string) => boolean,
  focusInEditor: boolean,
): string | null {
  for (const binding of bindings) {
    if (binding.skipInEditor && focusInEditor) continue;
    if (shortcutMatches(binding.shortcut, press) && hasHandler(binding.commandId)) return binding.commandId;
  }
  return null;
}

/** Whether the focused element belongs to the editor (its content, anything editable, anything inside it). */
export function isFocusInEditor(active: Element | null): boolean {
  if (active === null) return false;
  if (active instanceof HTMLElement && active.isContentEditable) return true;
  return active.closest('.cm-editor, [data-editor-root]') !== null;
}
