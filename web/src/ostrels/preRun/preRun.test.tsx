// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { OstrelItem, VariableDefinition } from '../catalogue';
import { PreRunDialog } from './PreRunDialog';
import { initialValues, refusalLine } from './preRunRules';

afterEach(cleanup);

const recipe: OstrelItem = { id: 'translate', name: 'Translate', description: 'Into another language', output: { type: 'text' } };
const variables: Record<string, VariableDefinition> = {
  language: { type: 'select', options: ['French', 'Polish'], label: 'Language', description: 'The language to write in' },
  tone: { type: 'text', placeholder: 'e.g. formal', default: 'plain' },
  level: { type: 'slider', min: 2, max: 8 },
  notes: { type: 'checkbox' },
};

describe('pre-run values and refusals', () => {
  it('starts from the defaults, else false, the minimum or a blank, and the caller’s values win', () => {
    expect(initialValues(variables)).toEqual({ language: '', tone: 'plain', level: 2, notes: false });
    expect(initialValues(variables, { language: 'Polish', level: 5, unknown: 1 })).toEqual({ language: 'Polish', tone: 'plain', level: 5, notes: false });
  });

  it.each([
    ['no estimate', null, false, null],
    ['a run that fits', { will_batch: false }, false, null],
    ['a batch that can run', { will_batch: true, execution_available: true }, false, null],
    [
      'a local window too small',
      { will_batch: true, execution_available: false, local_ctx_unavailable: true, est_tokens: 90000 },
      false,
      'This document (~90000 tokens) needs a larger local context window than is currently available. Increase it in Settings → AI → Context Window, or run the Ostrel on a selection.',
    ],
    [
      'a local window too small for a playbook',
      { will_batch: true, execution_available: false, local_ctx_unavailable: true, est_tokens: 90000 },
      true,
      'This document (~90000 tokens) needs a larger local context window than is currently available. Increase it in Settings → AI → Context Window.',
    ],
    [
      'a document too large to split',
      { will_batch: true, execution_available: false, est_tokens: 500000, chunk_target_tokens: 24000 },
      false,
      'This document is too large for a single analysis (~500000 tokens, limit ~24000). Try running it on a selection.',
    ],
  ])('%s', (_name, estimate, playbook, expected) => {
    expect(refusalLine(estimate, playbook)).toBe(expected);
  });
});

describe('the pre-run dialog', () => {
  it('shows a field per variable and keeps Run disabled until the select without a default has a value', () => {
    const onSubmit = vi.fn();
    render(<PreRunDialog recipe={recipe} variables={variables} qualifiedLabels={{ tone: 'Step 2: tone' }} onSubmit={onSubmit} onCancel={() => undefined} />);
    expect(screen.getByRole('dialog', { name: 'Translate' })).toBeTruthy();
    expect(screen.getByText('Into another language')).toBeTruthy();
    expect(screen.getByText('The language to write in')).toBeTruthy();
    const language = screen.getByLabelText('Language') as HTMLSelectElement;
    expect(document.activeElement).toBe(language);
    expect((screen.getByRole('option', { name: 'Select...' }) as HTMLOptionElement).disabled).toBe(true);
    expect((screen.getByLabelText('Step 2: tone') as HTMLInputElement).placeholder).toBe('e.g. formal');
    expect((screen.getByLabelText('level') as HTMLInputElement).value).toBe('2');
    const run = screen.getByRole('button', { name: 'Run' }) as HTMLButtonElement;
    expect(run.disabled).toBe(true);

    fireEvent.keyDown(language, { key: 'Enter' });
    expect(onSubmit).not.toHaveBeenCalled();
    fireEvent.change(language, { target: { value: 'Polish' } });
    expect(run.disabled).toBe(false);
    fireEvent.keyDown(screen.getByLabelText('Step 2: tone'), { key: 'Enter', shiftKey: true });
    expect(onSubmit).not.toHaveBeenCalled();
    fireEvent.keyDown(screen.getByRole('button', { name: 'Cancel' }), { key: 'Enter' });
    expect(onSubmit).not.toHaveBeenCalled();
    fireEvent.keyDown(screen.getByLabelText('Step 2: tone'), { key: 'Enter' });
    expect(onSubmit).toHaveBeenCalledWith({ language: 'Polish', tone: 'plain', level: 2, notes: false });
  });

  it('a refused or blocked run cannot start, and the primary action takes Enter', () => {
    const onRun = vi.fn();
    const { rerender } = render(
      <PreRunDialog
        recipe={recipe}
        variables={{ tone: variables.tone! }}
        estimate={{ will_batch: true, execution_available: false, est_tokens: 9, chunk_target_tokens: 4 }}
        primaryAction={{ label: 'Check', onRun }}
        onSubmit={() => undefined}
        onCancel={() => undefined}
      />,
    );
    expect(screen.getByRole('alert').textContent).toContain('too large for a single analysis (~9 tokens, limit ~4)');
    expect((screen.getByRole('button', { name: 'Check' }) as HTMLButtonElement).disabled).toBe(true);
    rerender(<PreRunDialog recipe={recipe} variables={{ tone: variables.tone! }} runBlocked primaryAction={{ label: 'Check', onRun }} onSubmit={() => undefined} onCancel={() => undefined} />);
    expect((screen.getByRole('button', { name: 'Check' }) as HTMLButtonElement).disabled).toBe(true);
    rerender(<PreRunDialog recipe={recipe} variables={{ tone: variables.tone! }} primaryAction={{ label: 'Check', onRun }} onSubmit={() => undefined} onCancel={() => undefined} />);
    fireEvent.keyDown(screen.getByLabelText('tone'), { key: 'Enter' });
    expect(onRun).toHaveBeenCalledWith({ tone: 'plain' });
  });
});
