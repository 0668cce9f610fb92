// The charts' layer of the live Markdown editor: the document's chart identity (what a diagram card
// draws its colours from) and the colours it gives the calculations' names.

import type { Extension } from '@codemirror/state';
import { chartsField } from './chartsField';
import { chartNameColouring } from './nameColouring';

export function charts(): Extension {
  return [chartsField, chartNameColouring];
}
