// The tooltip over a `$name`: its value and the line that defines it, or that it is undefined.

import { hoverTooltip } from '@codemirror/view';
import { renderMermaidFacet } from '../../editor/renderMermaidFacet';
import { calculationsOf } from './calculationField';
import { occurrenceAt } from './derived';
import { resultTextOf } from './nameInfo';

export const calculationHover = hoverTooltip((view, pos) => {
  const state = view.state;
  const found = occurrenceAt(state, pos, state.facet(renderMermaidFacet));
  if (found === null) return null;
  const definition = calculationsOf(state).model.definitions.get(found.name);
  return {
    pos: found.from,
    end: found.to,
    above: true,
    create: () => {
      const dom = document.createElement('div');
      dom.className = 'cm-marker-tooltip cm-variables-tooltip';
      if (definition === undefined) {
        dom.textContent = `${found.name}: undefined`;
        return { dom };
      }
      const head = document.createElement('div');
      head.className = 'cm-variables-tooltip-value';
      head.textContent = `${found.name} = ${resultTextOf(state, found.name) ?? ''}`;
      const where = document.createElement('div');
      where.className = 'cm-variables-tooltip-definition';
      where.textContent = `line ${definition.lineNumber}: ${definition.exprSource}`;
      dom.append(head, where);
      return { dom };
    },
  };
});
