// Shortcut texts: platform-neutral ("Cmd+Shift+S", "Cmd" being the primary modifier), parsed into a
// binding, shown in the platform's form and matched against key presses.

export interface Shortcut {
  /** Ctrl on Linux and Windows, Command on a Mac. */
  readonly primary: boolean;
  readonly shift: boolean;
  readonly alt: boolean;
  /** The key, lower-cased ("s", "/", ",", "enter"). */
  readonly key: string;
}

const PRIMARY = new Set(['cmd', 'ctrl', 'control', 'meta']);
const ALT = new Set(['alt', 'option', 'opt']);

/**
 * Parses a shortcut text: parts joined by "+", case and spaces ignored, the last non-modifier part
 * being the key ("Cmd++" has the key "+", "Shift+" has none). Gives null, with a warning, for a text without a key.
 */
export function parseShortcut(text: string): Shortcut | null {
  const compact = text.replace(/\s+/g, '').toLowerCase();
  // A "+" key is written "Cmd++" (or "+" alone); a single trailing "+" is a separator with no key.
  let parts = compact.split('+');
  if (compact === '+') parts = ['+'];
  else if (compact.endsWith('++')) parts = [...compact.slice(0, -2).split('+'), '+'];
  let primary = false;
  let shift = false;
  let alt = false;
  let key: string | null = null;
  for (const part of parts) {
    if (part === '') continue;
    if (PRIMARY.has(part)) primary = true;
    else if (part === 'shift') shift = true;
    else if (ALT.has(part)) alt = true;
    else key = part;
  }
  if (key === null) {
    console.warn(`[shortcut-parser] Invalid shortcut "${text}": no key found`);
    return null;
  }
  return { primary, shift, alt, key };
}

/** A shortcut text in the platform's form; a text that does not parse is shown unchanged. */
export function formatShortcut(text: string, mac: boolean): string {
  const shortcut = parseShortcut(text);
  if (shortcut === null) return text;
  const key = shortcut.key.toUpperCase();
  if (mac) {
    return `${shortcut.primary ? '⌘' : ''}${shortcut.alt ? '⌥' : ''}${shortcut.shift ? '⇧' : ''}${key}`;
  }
  const parts: string[] = [];
  if (shortcut.primary) parts.push('Ctrl');
  if (shortcut.shift) parts.push('Shift');
  if (shortcut.alt) parts.push('Alt');
  parts.push(key);
  return parts.join('+');
}

/** Punctuation keys by the physical key that carries them on a US layout. */
const PUNCTUATION_CODES: Readonly<Record<string, string>> = {
  '/': 'Slash', '?': 'Slash',
  ',': 'Comma', '<': 'Comma',
  '.': 'Period', '>': 'Period',
  ';': 'Semicolon', ':': 'Semicolon',
  "'": 'Quote', '"': 'Quote',
  '[': 'BracketLeft', '{': 'BracketLeft',
  ']': 'BracketRight', '}': 'BracketRight',
  '\\': 'Backslash', '|': 'Backslash',
  '`': 'Backquote', '~': 'Backquote',
  '-': 'Minus', '_': 'Minus',
  '=': 'Equal', '+': 'Equal',
};

/** The parts of a key press the matcher reads. */
export interface KeyPress {
  readonly key: string;
  readonly code: string;
  readonly ctrlKey: boolean;
  readonly metaKey: boolean;
  readonly shiftKey: boolean;
  readonly altKey: boolean;
}

/** Whether the pressed key is the binding's key, by name or, for punctuation, by physical key. */
export function keyMatches(bindingKey: string, press: KeyPress): boolean {
  if (press.key.toLowerCase() === bindingKey) return true;
  const code = PUNCTUATION_CODES[bindingKey];
  return code !== undefined && press.code === code;
}

/**
 * Whether a key press fires the shortcut: the key matches; with the primary modifier Ctrl or Meta is
 * held (without it, either may be); Shift and Alt are held exactly when the shortcut has them.
 */
export function shortcutMatches(shortcut: Shortcut, press: KeyPress): boolean {
  if (!keyMatches(shortcut.key, press)) return false;
  if (shortcut.primary && !(press.ctrlKey || press.metaKey)) return false;
  return press.shiftKey === shortcut.shift && press.altKey === shortcut.alt;
}
