// @vitest-environment jsdom
import { act, cleanup, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { installFakeBackend } from '../ipc/testing';
import { FillPlaceholdersPill, PILL_DEBOUNCE_MS } from './FillPlaceholdersPill';
import { usePlaceholdersStore } from './placeholdersStore';

afterEach(() => cleanup());

const pause = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

describe('the Fill placeholders pill', () => {
  it('asks once per quiet text and keeps only the answer to the newest text', async () => {
    let releaseOld: () => void = () => undefined;
    const { calls } = installFakeBackend({
      has_placeholders: (args) => {
        const text = (args as { text: string }).text;
        if (text === 'old {{A}}') return new Promise((resolve) => (releaseOld = () => resolve(true)));
        return text.includes('{{');
      },
    });
    const { rerender } = render(<FillPlaceholdersPill documentId="doc_p1" text="o" />);
    rerender(<FillPlaceholdersPill documentId="doc_p1" text="old {{A}}" />);
    await act(() => pause(PILL_DEBOUNCE_MS + 50));
    rerender(<FillPlaceholdersPill documentId="doc_p1" text="new, none" />);
    await act(() => pause(PILL_DEBOUNCE_MS + 50));
    await act(async () => {
      releaseOld();
      await pause(20);
    });
    expect(calls.filter((call) => call.command === 'has_placeholders').map((call) => (call.args as { text: string }).text)).toEqual(['old {{A}}', 'new, none']);
    expect(usePlaceholdersStore.getState().hasAnyByDocument['doc_p1']).toBe(false);
    expect(screen.queryByRole('button', { name: 'Fill placeholders' })).toBeNull();

    rerender(<FillPlaceholdersPill documentId="doc_p1" text="now {{B}}" />);
    const pill = await screen.findByRole('button', { name: 'Fill placeholders' });
    installFakeBackend({ extract_placeholders: () => [] });
    act(() => pill.click());
    expect(usePlaceholdersStore.getState().modal).toMatchObject({ isOpen: true, documentId: 'doc_p1', text: 'now {{B}}' });
    expect(pill.getAttribute('aria-pressed')).toBe('true');
    act(() => usePlaceholdersStore.getState().closeModal());
  });

  it('counts a failed question as no placeholders and says so in the log', async () => {
    installFakeBackend({ has_placeholders: () => Promise.reject(new Error('down')) });
    usePlaceholdersStore.getState().setHasAny('doc_p2', true);
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    render(<FillPlaceholdersPill documentId="doc_p2" text="{{A}}" />);
    await act(() => pause(PILL_DEBOUNCE_MS + 80));
    expect(warn).toHaveBeenCalledWith('placeholders.has failed', expect.anything());
    expect(screen.queryByRole('button', { name: 'Fill placeholders' })).toBeNull();
    warn.mockRestore();
  });
});
