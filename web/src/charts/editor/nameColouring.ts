// The colours the calculations' `$name`s take: a hue of their own on the document's wheel, or, for a
// name that feeds a chart series, the hue of that series' colour. A new colouring is given with each
// chart identity, so that the names are coloured again when a series changes.

import { nameColourFacet } from '../../calculations/api';
import { variableColour } from '../variableHue';
import { chartsField, documentSeedOf } from './chartsField';

export const chartNameColouring = nameColourFacet.from(chartsField, (identity) => (state) => {
  const seed = documentSeedOf(state);
  return (name) => variableColour(name, seed, identity.variableSteps.get(name));
});
