// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { ConfirmProvider } from './DialogHost';
import { confirm, prompt } from '../stores/dialogStore';

afterEach(() => cleanup());

function renderHost() {
  render(
    <ConfirmProvider>
      <button type="button">outside</button>
    </ConfirmProvider>,
  );
  const outside = screen.getByText('outside');
  outside.focus();
  return outside;
}

describe('confirm', () => {
  it('focuses the confirm button, answers true, and gives the focus back', async () => {
    const outside = renderHost();
    let answer!: Promise<boolean>;
    act(() => {
      answer = confirm({ title: 'Publish?', message: 'Now' });
    });
    const ok = screen.getByRole('button', { name: 'OK' });
    expect(document.activeElement).toBe(ok);
    act(() => ok.click());
    await expect(answer).resolves.toBe(true);
    expect(screen.queryByRole('alertdialog')).toBeNull();
    expect(document.activeElement).toBe(outside);
  });

  it('a destructive confirm starts on cancel; Escape answers false', async () => {
    renderHost();
    let answer!: Promise<boolean>;
    act(() => {
      answer = confirm({ title: 'Delete file?', confirmLabel: 'Delete', destructive: true });
    });
    expect(document.activeElement).toBe(screen.getByRole('button', { name: 'Cancel' }));
    act(() => {
      fireEvent.keyDown(screen.getByRole('alertdialog'), { key: 'Escape' });
    });
    await expect(answer).resolves.toBe(false);
  });

  it('a press on the backdrop cancels, a press inside does not', async () => {
    renderHost();
    let answer!: Promise<boolean>;
    act(() => {
      answer = confirm({ title: 'Go?' });
    });
    fireEvent.mouseDown(screen.getByRole('alertdialog'));
    expect(screen.getByRole('alertdialog')).toBeTruthy();
    act(() => {
      fireEvent.mouseDown(screen.getByTestId('dialog-backdrop'));
    });
    await expect(answer).resolves.toBe(false);
  });

  it('Tab cycles inside the dialog', () => {
    renderHost();
    act(() => {
      void confirm({ title: 'Go?' });
    });
    const dialog = screen.getByRole('alertdialog');
    const ok = screen.getByRole('button', { name: 'OK' });
    const cancel = screen.getByRole('button', { name: 'Cancel' });
    fireEvent.keyDown(dialog, { key: 'Tab' });
    expect(document.activeElement).toBe(cancel);
    fireEvent.keyDown(dialog, { key: 'Tab', shiftKey: true });
    expect(document.activeElement).toBe(ok);
  });

  it('a new request answers the pending one false', async () => {
    renderHost();
    let first!: Promise<boolean>;
    act(() => {
      first = confirm({ title: 'First?' });
    });
    act(() => {
      void confirm({ title: 'Second?' });
    });
    await expect(first).resolves.toBe(false);
    expect(screen.getByText('Second?')).toBeTruthy();
  });
});

describe('prompt', () => {
  it('opens with the default selected, trims, and refuses empty text', async () => {
    renderHost();
    let answer!: Promise<string | null>;
    act(() => {
      answer = prompt({ title: 'New folder', defaultValue: 'Untitled' });
    });
    const input = screen.getByRole('textbox') as HTMLInputElement;
    expect(document.activeElement).toBe(input);
    expect([input.selectionStart, input.selectionEnd]).toEqual([0, 8]);
    const create = screen.getByRole('button', { name: 'Create' }) as HTMLButtonElement;
    fireEvent.change(input, { target: { value: '   ' } });
    expect(create.disabled).toBe(true);
    fireEvent.keyDown(input, { key: 'Enter' });
    expect(screen.getByRole('dialog')).toBeTruthy();
    fireEvent.change(input, { target: { value: '  Notes  ' } });
    act(() => {
      fireEvent.keyDown(input, { key: 'Enter' });
    });
    await expect(answer).resolves.toBe('Notes');
  });

  it('shows the validator error under the field until the text changes', async () => {
    renderHost();
    let answer!: Promise<string | null>;
    act(() => {
      answer = prompt({ title: 'Name', validate: (value) => (value.includes('/') ? 'No slashes' : null) });
    });
    const input = screen.getByRole('textbox');
    fireEvent.change(input, { target: { value: 'a/b' } });
    fireEvent.keyDown(input, { key: 'Enter' });
    expect(screen.getByRole('alert').textContent).toBe('No slashes');
    fireEvent.change(input, { target: { value: 'ab' } });
    expect(screen.queryByRole('alert')).toBeNull();
    act(() => {
      fireEvent.keyDown(screen.getByRole('dialog'), { key: 'Escape' });
    });
    await expect(answer).resolves.toBeNull();
  });
});
