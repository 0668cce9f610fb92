// What the editor tells about a name: its current result text and where it is defined.

import type { EditorState } from '@codemirror/state';
import { lineResult } from '../format';
import { calculationsOf } from './calculationField';

export function resultTextOf(state: EditorState, name: string): string | null {
  return lineResult(calculationsOf(state).nameOutcomes.get(name))?.text ?? null;
}
