// The body of a diagram card: the source (or the earlier drawing, when the card is drawn again) while
// the diagram renders, then the SVG, or the error line above the source. A card that comes into view
// while the editor scrolls is drawn once the scrolling pauses; a result that arrives after the card
// was drawn again or removed is dropped. A chart is drawn with the document's variables
// written in and its series colours; when it fails only because of a variable, that problem is shown.

import type { EditorView } from '@codemirror/view';
import type { CodeBlock } from '../../editor/codeCards/blockData';
import { measureInto } from '../../editor/widgetHeights';
import { diagramParses, renderDiagram } from '../../editor/diagrams/renderDiagram';
import { drawWhenScrollPauses } from './scrollPause';
import { applyChartColours, withNamesAsZero, type DiagramInput } from '../../charts/api';

function sourceElement(code: string): HTMLPreElement {
  const pre = document.createElement('pre');
  pre.className = 'cm-codeblock-code';
  pre.textContent = code;
  return pre;
}

function showFailure(body: HTMLElement, code: string, message: string): void {
  const error = document.createElement('div');
  error.className = 'cm-codeblock-diagram-error';
  error.textContent = message;
  body.replaceChildren(error, sourceElement(code));
}

/** The message of a failed drawing: the variable problem when the text would draw with every name as 0. */
async function failureMessage(input: DiagramInput | null, error: string): Promise<string> {
  if (input === null || input.problem === null) return error;
  return (await diagramParses(withNamesAsZero(input.code))) ? input.problem : error;
}

/** Draws the diagram into `body`, unless the card was drawn again or removed by the time it is ready. */
function render(view: EditorView, card: HTMLElement, body: HTMLElement, block: CodeBlock, key: string, code: string, input: DiagramInput | null, current: () => boolean): void {
  renderDiagram(code, { dark: block.diagram === 'dark' })
    .then(async (result) => (result.ok ? result : { ok: false as const, error: await failureMessage(input, result.error) }))
    .then(
      (result) => {
        if (!current()) return;
        body.classList.remove('cm-codeblock-diagram-loading');
        if (result.ok) body.innerHTML = result.svg;
        else showFailure(body, block.code, result.error);
        measureInto(view, card, key);
      },
      (error: unknown) => {
        if (!current()) return;
        body.classList.remove('cm-codeblock-diagram-loading');
        const reason = error instanceof Error ? error.message : String(error);
        showFailure(body, block.code, `Diagram could not be rendered: ${reason}`);
        measureInto(view, card, key);
      },
    );
}

/** The diagram body; `earlier` is the SVG of the drawing this card replaces, kept until the new one is ready. */
export function drawDiagramBody(view: EditorView, card: HTMLElement, block: CodeBlock, key: string, earlier: Element | null, input: DiagramInput | null = null): HTMLElement {
  const body = document.createElement('div');
  body.className = 'cm-codeblock-diagram cm-codeblock-diagram-loading';
  const pre = sourceElement(block.code);
  body.appendChild(pre);
  if (earlier !== null) {
    pre.hidden = true;
    body.appendChild(earlier);
  }
  const current = () => body.isConnected && card.dataset.renderKey === key && card.contains(body);
  const code = applyChartColours(input?.code ?? block.code, input?.colours ?? null);
  drawWhenScrollPauses(view.scrollDOM, () => render(view, card, body, block, key, code, input, current), current);
  return body;
}
