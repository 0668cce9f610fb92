// The icon picker's rules without its view: which picker icon a stored value stands for, and what
// a key does. Positions: 0 is "Default" (no icon), 1 … n the grid cells, nine to a row.

import { PICKER_ICONS, type PickerIcon } from '../../icons/iconKeywords';
import { hasIcon } from '../../icons/pictures';
import { ICON_PICTURES } from '../../icons/registry';
import { resolveOstrelIcon } from '../catalogue';

export const PICKER_COLUMNS = 9;

/**
 * The picker icon a stored icon value stands for: the icon itself, or the picker icon that draws
 * the same picture (an alias of the icon set, such as "risk" for "scale"), or the icon a recipe
 * alias resolves to; none for a blank value or one that names no icon.
 */
export function pickerIconFor(value: string | null | undefined): PickerIcon | null {
  const key = (value ?? '').trim().toLowerCase();
  if (key === '') return null;
  const resolved = resolveOstrelIcon(key);
  if (!hasIcon(key) && resolved === resolveOstrelIcon(null)) return null;
  const picture = ICON_PICTURES[resolved];
  return PICKER_ICONS.find((icon) => ICON_PICTURES[icon] === picture) ?? null;
}

export type PickerKeyAction =
  | { readonly kind: 'move'; readonly position: number }
  | { readonly kind: 'choose' }
  | { readonly kind: 'close' }
  | { readonly kind: 'escape' };

/** What `key` does at `active` with `count` grid cells; null for a key the picker leaves alone. */
export function pickerKey(key: string, active: number, count: number): PickerKeyAction | null {
  const move = (position: number): PickerKeyAction => ({ kind: 'move', position });
  switch (key) {
    case 'Enter':
      return { kind: 'choose' };
    case 'Tab':
      return { kind: 'close' };
    case 'Escape':
      return { kind: 'escape' };
    case 'Home':
      return move(0);
    case 'End':
      return move(count);
    case 'ArrowRight':
      return move(Math.min(active + 1, count));
    case 'ArrowLeft':
      return move(Math.max(active - 1, 0));
    case 'ArrowDown': {
      if (active === 0) return move(count > 0 ? 1 : 0);
      const row = Math.floor((active - 1) / PICKER_COLUMNS);
      const lastRow = Math.floor((count - 1) / PICKER_COLUMNS);
      return move(row < lastRow ? Math.min(active + PICKER_COLUMNS, count) : active);
    }
    case 'ArrowUp':
      return move(active - PICKER_COLUMNS >= 1 ? active - PICKER_COLUMNS : 0);
    default:
      return null;
  }
}
