// The calculations layer of the live Markdown editor: the evaluated field, the presentation, names
// (completion, hover, clicks, renaming) and the typing aids. The names take their colours from
// whoever gives `nameColourFacet` (the charts' layer).

import { autocompletion } from '@codemirror/autocomplete';
import { EditorState, type Extension } from '@codemirror/state';
import { setCalculationLineTest } from '../../editor/markdown/formatting';
import { altTargets } from './altTarget';
import { calculationBlocks } from './blockLayer';
import { calculationField, isCalculationLine } from './calculationField';
import { calculationsTheme } from './calculationsTheme';
import { calculationClicks } from './clicks';
import { calculationCompletions } from './completion';
import { calculationHover } from './hover';
import { calculationPresentation } from './presentation';
import { renameReferences } from './rename';
import { typingAids } from './typingAids';

setCalculationLineTest(isCalculationLine);

export function calculations(): Extension {
  return [
    calculationField,
    calculationPresentation,
    calculationBlocks,
    calculationsTheme,
    calculationHover,
    calculationClicks,
    altTargets,
    renameReferences,
    typingAids,
    EditorState.languageData.of(() => [{ autocomplete: calculationCompletions }]),
    autocompletion(),
  ];
}
