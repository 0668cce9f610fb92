// The calculations layer of the live Markdown editor: the evaluated field, the presentation, names
// (completion, hover, clicks, renaming), the typing aids and the chart identity the names and
// diagrams share.

import { autocompletion } from '@codemirror/autocomplete';
import { EditorState, type Extension } from '@codemirror/state';
import { chartsField } from '../../charts/editor/chartsField';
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
    chartsField,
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
