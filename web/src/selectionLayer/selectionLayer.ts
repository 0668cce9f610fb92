// The editor's selection layer: selections and the status range drawn as outlined shapes.

import type { Extension } from '@codemirror/state';
import { selectionStatusField } from './selectionStatus';

export function selectionLayer(): Extension {
  return [selectionStatusField];
}
