// The body of a diagram card: the source, until diagrams are drawn.

import type { EditorView } from '@codemirror/view';
import type { CodeBlock } from '../codeCards/blockData';

export function drawDiagramBody(_view: EditorView, _card: HTMLElement, block: CodeBlock, _key: string, _earlier: Element | null): HTMLElement {
  const body = document.createElement('div');
  body.className = 'cm-codeblock-diagram';
  const pre = document.createElement('pre');
  pre.className = 'cm-codeblock-code';
  pre.textContent = block.code;
  body.appendChild(pre);
  return body;
}
