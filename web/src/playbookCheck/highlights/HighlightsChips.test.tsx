// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { markersStore } from '../../markers/api';
import { HighlightsChips } from './HighlightsChips';
import { markOpened } from './findingFocusStore';

afterEach(() => {
  cleanup();
  act(() => markersStore.getState().clearBySemantics('doc-h', 'annotation'));
  act(() => markersStore.getState().clearBySemantics('doc-h', 'assessment'));
  vi.useRealTimers();
});

function place() {
  act(() =>
    markersStore.getState().addMarkers(
      [
        { id: 'a1', documentId: 'doc-h', source: { type: 'user' }, semantics: 'annotation', target: { type: 'pattern', text: 'first' }, color: '#eab308', comment: '' },
        { id: 'a2', documentId: 'doc-h', source: { type: 'user' }, semantics: 'annotation', target: { type: 'pattern', text: 'second' }, color: '#FFEB3B', comment: 'old note' },
      ],
      'first and second',
    ),
  );
}

describe('the annotations overview', () => {
  it('edits a note in place and deletes all only on a second click within 3 s', () => {
    vi.useFakeTimers();
    place();
    render(<HighlightsChips documentId="doc-h" />);
    fireEvent.click(screen.getByTitle('2 annotations — click to review'));
    const panel = screen.getByRole('dialog', { name: 'Annotations' });
    expect(panel.textContent).toContain('Yellow (2)');

    fireEvent.click(screen.getByRole('button', { name: 'Edit note' }));
    const field = screen.getByRole('textbox', { name: 'Note' });
    expect((screen.getByRole('button', { name: 'Save' }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.change(field, { target: { value: 'new note' } });
    fireEvent.keyDown(field, { key: 'Enter' });
    expect(markersStore.getState().markers.get('a2')?.comment).toBe('new note');

    fireEvent.click(screen.getByRole('button', { name: 'Delete all' }));
    expect(screen.getByRole('button', { name: 'Delete all?' }).title).toBe('Click again to confirm');
    act(() => vi.advanceTimersByTime(3000));
    expect(screen.getByRole('button', { name: 'Delete all' })).toBeTruthy();
    expect(markersStore.getState().getAnnotations('doc-h')).toHaveLength(2);
    fireEvent.click(screen.getByRole('button', { name: 'Delete all' }));
    fireEvent.click(screen.getByRole('button', { name: 'Delete all?' }));
    expect(markersStore.getState().getAnnotations('doc-h')).toHaveLength(0);
  });
});

describe('the assessments overview', () => {
  const finding = { id: 'p', title: 'P', verdict: 'deviation', priority: 'high' } as const;
  const assessment = (id: string, text: string, status: 'red' | 'yellow') => ({ id, documentId: 'doc-h', source: { type: 'user' as const }, semantics: 'assessment' as const, target: { type: 'pattern' as const, text }, status, position: finding, color: '', comment: '' });

  it('is drawn in the overall status, opens at the finding last opened, and gives way to a finding card', () => {
    act(() => markersStore.getState().addMarkers([assessment('r1', 'one', 'red'), assessment('r2', 'two', 'red'), assessment('y1', 'three', 'yellow')], 'one two three'));
    render(<HighlightsChips documentId="doc-h" />);
    const chip = screen.getByTitle('3 assessments — click to review');
    expect(chip.dataset.status).toBe('red');

    act(() => markOpened('doc-h', 'r2'));
    fireEvent.click(chip);
    expect(screen.getByRole('dialog', { name: 'Assessments' }).textContent).toContain('2 / 3');
    act(() => markOpened('doc-h', 'y1'));
    expect(screen.queryByRole('dialog', { name: 'Assessments' })).toBeNull();
    fireEvent.click(chip);
    expect(screen.getByRole('dialog', { name: 'Assessments' }).textContent).toContain('3 / 3');
  });
});
