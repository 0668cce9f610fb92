// The suggested-fixes panel drawn below a passage: loading, the error with Retry, or the numbered
// variants with Select. Its buttons never take the focus; the panel itself can.

import { sparkleMarkup } from '../components/Sparkle';
import type { CandidateSet } from './candidatesStore';
import { GENERATION_FAILED_TEXT } from './fixRequests';

export interface PanelActions {
  select(setId: string, index: number): void;
  cancel(setId: string): void;
  retry(setId: string): void;
}

function button(text: string, className: string, onPress: () => void, label?: string): HTMLButtonElement {
  const element = document.createElement('button');
  element.type = 'button';
  element.className = className;
  element.textContent = text;
  if (label !== undefined) element.setAttribute('aria-label', label);
  element.addEventListener('mousedown', (event) => event.preventDefault());
  element.addEventListener('click', onPress);
  return element;
}

/** The panel's height estimate for layout: 52 px loading, 84 px error, 52 px and 90 px per variant ready. */
export function panelHeight(entry: Pick<CandidateSet, 'status' | 'variants'>): number {
  if (entry.status === 'loading') return 52;
  if (entry.status === 'error') return 84;
  return 52 + 90 * Math.max(1, entry.variants.length);
}

export function candidatesPanel(entry: CandidateSet, actions: PanelActions): HTMLElement {
  const panel = document.createElement('div');
  panel.className = 'cm-candidates-panel';
  panel.setAttribute('role', 'dialog');
  panel.setAttribute('aria-label', 'Suggested fixes');
  panel.tabIndex = -1;
  panel.dataset.cmSelfFocus = '';
  panel.dataset.status = entry.status;
  panel.addEventListener('keydown', (event) => {
    if (event.key === 'Escape') {
      event.preventDefault();
      event.stopPropagation();
      actions.cancel(entry.id);
      return;
    }
    if (entry.status === 'ready' && /^[1-9]$/.test(event.key) && !event.ctrlKey && !event.metaKey && !event.altKey) {
      const index = Number(event.key) - 1;
      event.preventDefault();
      if (index < entry.variants.length) actions.select(entry.id, index);
    }
  });

  const header = document.createElement('div');
  header.className = 'cm-candidates-header';
  const title = document.createElement('span');
  title.className = 'cm-candidates-title';
  title.textContent = 'Suggested fixes';
  header.append(title, button('✕', 'cm-candidates-close', () => actions.cancel(entry.id), 'Cancel'));
  panel.append(header);

  if (entry.status === 'loading') {
    const loading = document.createElement('div');
    loading.className = 'cm-candidates-loading';
    loading.innerHTML = sparkleMarkup(13, true);
    loading.append(document.createTextNode('Generating suggestions…'));
    panel.append(loading);
  } else if (entry.status === 'error') {
    const error = document.createElement('div');
    error.className = 'cm-candidates-error';
    error.setAttribute('role', 'alert');
    error.textContent = entry.errorMessage ?? GENERATION_FAILED_TEXT;
    panel.append(error);
    if (entry.errorRetryable !== false) panel.append(button('Retry', 'cm-candidates-retry', () => actions.retry(entry.id)));
  } else {
    const list = document.createElement('ol');
    list.className = 'cm-candidates-list';
    entry.variants.forEach((variant, index) => {
      const item = document.createElement('li');
      item.className = 'cm-candidates-variant';
      const badge = document.createElement('span');
      badge.className = 'cm-candidates-badge';
      badge.textContent = String(index + 1);
      const body = document.createElement('div');
      body.className = 'cm-candidates-body';
      const text = document.createElement('div');
      text.className = 'cm-candidates-text';
      text.textContent = variant.text;
      const rationale = document.createElement('div');
      rationale.className = 'cm-candidates-rationale';
      rationale.textContent = variant.rationale;
      body.append(text, rationale);
      item.append(badge, body, button('Select', 'cm-candidates-select', () => actions.select(entry.id, index)));
      list.append(item);
    });
    panel.append(list);
  }
  return panel;
}
