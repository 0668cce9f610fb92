// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { installFakeBackend } from '../ipc/testing';
import { setIpcClient } from '../ipc/client';
import { consentLabel, pendingFromAnswer, useLegalStore } from './legalStore';
import { LegalGate } from './LegalGate';
import { dismissFirstRunCard, hasInstalledChatModel, isFirstRunCardDismissed, shouldShowFirstRunCard } from '../stores/firstRunCard';
import { MarkdownText } from './MarkdownText';

const TOS = { id: 'tos', version: '2.0.0', title: 'Terms of Service', language: 'en', order: 1, previously_accepted_version: null };
const PRIVACY = { id: 'privacy', version: '1.1.0', title: 'Privacy Policy', language: 'en', order: 2, previously_accepted_version: null };

function resetStore() {
  useLegalStore.setState({ pending: [], status: 'idle', error: null, contentById: {}, settled: false });
}

beforeEach(resetStore);
afterEach(() => {
  cleanup();
  setIpcClient(null);
});

describe('the consent label', () => {
  it.each([
    [[], 'I have read and agree to the legal documents.'],
    [['A'], 'I have read and agree to the A.'],
    [['A', 'B'], 'I have read and agree to the A and B.'],
    [['A', 'B', 'C'], 'I have read and agree to the A, B and C.'],
  ])('%j', (titles, label) => {
    expect(consentLabel(titles)).toBe(label);
  });
});

describe('the legal store', () => {
  it('sorts pending documents by order and records one entry per document plus the marketing consent', async () => {
    const fake = installFakeBackend({ legal_get_required_acceptances: () => [PRIVACY, TOS], legal_record_acceptances: () => null });
    await useLegalStore.getState().loadRequired();
    expect(useLegalStore.getState().pending.map((item) => item.id)).toEqual(['tos', 'privacy']);
    await useLegalStore.getState().acceptAll('de-DE', 'modal_initial', true);
    const record = fake.calls.find((call) => call.command === 'legal_record_acceptances');
    expect(record?.args).toEqual({
      documents: [
        { id: 'tos', version: '2.0.0', locale: 'de-DE', acceptance_method: 'modal_initial' },
        { id: 'privacy', version: '1.1.0', locale: 'de-DE', acceptance_method: 'modal_initial' },
        { id: 'marketing', version: '1.0.0', locale: 'de-DE', acceptance_method: 'modal_initial' },
      ],
    });
    expect(useLegalStore.getState()).toMatchObject({ pending: [], status: 'ready', settled: true });
  });

  it('refuses to record nothing, and keeps the list when recording fails', async () => {
    installFakeBackend({
      legal_get_required_acceptances: () => [TOS],
      legal_record_acceptances: () => {
        throw new Error("stale version for 'tos': manifest=2.0.1, frontend sent 2.0.0");
      },
    });
    await expect(useLegalStore.getState().acceptAll('en', 'modal_initial', false)).rejects.toThrow('acceptAll called with nothing to record');
    await useLegalStore.getState().loadRequired();
    await expect(useLegalStore.getState().acceptAll('en', 'modal_initial', false)).rejects.toThrow('stale version');
    expect(useLegalStore.getState()).toMatchObject({ status: 'error', error: "stale version for 'tos': manifest=2.0.1, frontend sent 2.0.0" });
    expect(useLegalStore.getState().pending).toHaveLength(1);
  });

  it('shares one request for a text asked twice while it loads, and asks again after a failure', async () => {
    let answer: (value: unknown) => void = () => undefined;
    let fail = true;
    const fake = installFakeBackend({
      legal_get_document_content: () =>
        fail
          ? Promise.reject(new Error('no bundled body registered for id: tos'))
          : new Promise((resolve) => {
              answer = resolve;
            }),
    });
    await expect(useLegalStore.getState().loadContent('tos')).rejects.toThrow('no bundled body');
    fail = false;
    const first = useLegalStore.getState().loadContent('tos');
    const second = useLegalStore.getState().loadContent('tos');
    await new Promise((resolve) => setTimeout(resolve, 0));
    answer({ id: 'tos', version: '2.0.0', title: 'Terms', language: 'en', body_markdown: '# Terms' });
    await expect(first).resolves.toMatchObject({ body_markdown: '# Terms' });
    await expect(second).resolves.toMatchObject({ body_markdown: '# Terms' });
    expect(fake.calls.filter((call) => call.command === 'legal_get_document_content')).toHaveLength(2);
  });

  it('drops malformed entries of the required list', () => {
    expect(pendingFromAnswer([{ id: 'a' }, null, { id: 'b', version: '1', order: 2 }])).toEqual([
      { id: 'b', version: '1', title: 'b', language: '', order: 2, previously_accepted_version: null },
    ]);
  });
});

describe('the acceptance gate', () => {
  it('shows only the dialog while documents are pending, and the application after Accept', async () => {
    const fake = installFakeBackend({
      legal_get_required_acceptances: () => [{ ...TOS, previously_accepted_version: '1.0.0' }],
      legal_get_document_content: () => ({ id: 'tos', version: '2.0.0', title: 'Terms', language: 'en', body_markdown: '# Terms\n\nBe **kind**.' }),
      legal_record_acceptances: () => null,
    });
    await act(async () => {
      render(
        <LegalGate>
          <p>application</p>
        </LegalGate>,
      );
    });
    const dialog = await screen.findByRole('dialog', { name: "We've updated our legal documents" });
    expect(screen.queryByText('application')).toBeNull();
    expect(await screen.findByText('kind')).toBeTruthy();
    const consent = screen.getByRole('checkbox', { name: 'I have read and agree to the Terms of Service.' });
    expect(document.activeElement).toBe(consent);
    const accept = screen.getByRole('button', { name: 'Accept' });
    fireEvent.click(screen.getByRole('checkbox', { name: /Send me product updates/ }));
    expect((accept as HTMLButtonElement).disabled).toBe(true);
    fireEvent.click(consent);
    await act(async () => {
      fireEvent.click(accept);
    });
    expect(await screen.findByText('application')).toBeTruthy();
    expect(dialog.isConnected).toBe(false);
    const record = fake.calls.find((call) => call.command === 'legal_record_acceptances')?.args as { documents: { id: string; acceptance_method: string }[] };
    expect(record.documents.map((entry) => [entry.id, entry.acceptance_method])).toEqual([
      ['tos', 'modal_reaccept'],
      ['marketing', 'modal_reaccept'],
    ]);
  });

  it('lets the application open when the required list cannot be read, unsettled', async () => {
    installFakeBackend({
      legal_get_required_acceptances: () => {
        throw new Error('database is locked');
      },
    });
    await act(async () => {
      render(
        <LegalGate>
          <p>application</p>
        </LegalGate>,
      );
    });
    expect(await screen.findByText('application')).toBeTruthy();
    expect(useLegalStore.getState()).toMatchObject({ status: 'error', settled: false });
  });
});

describe('the first-run card', () => {
  const base = { modelsLoaded: true, chatModelInstalled: false, cloudUsable: false, aiMode: 'local' as const, dismissed: false };
  it.each([
    [base, true],
    [{ ...base, modelsLoaded: false }, false],
    [{ ...base, chatModelInstalled: true }, false],
    [{ ...base, dismissed: true }, false],
    [{ ...base, cloudUsable: true, aiMode: 'cloud' as const }, false],
    [{ ...base, cloudUsable: false, aiMode: 'cloud' as const }, true],
  ])('%j shows: %s', (facts, shown) => {
    expect(shouldShowFirstRunCard(facts)).toBe(shown);
  });

  it('stays dismissed through its storage key, and knows an installed chat model', () => {
    const data = new Map<string, string>();
    const storage = { getItem: (key: string) => data.get(key) ?? null, setItem: (key: string, value: string) => void data.set(key, value) };
    expect(isFirstRunCardDismissed(storage)).toBe(false);
    dismissFirstRunCard(storage);
    expect(data.get('ostrel:first-run-ai-seen')).toBe('true');
    expect(isFirstRunCardDismissed(storage)).toBe(true);
    expect(hasInstalledChatModel({ items: [{ role: 'embedding' }] })).toBe(false);
    expect(hasInstalledChatModel({ items: [{ role: 'embedding' }, { role: 'chat' }] })).toBe(true);
  });
});

describe('the legal text view', () => {
  it('draws Markdown as elements and never as markup', () => {
    render(<MarkdownText text={'# Title\n\n- one\n- **two**\n\n<img src=x onerror="alert(1)">\n\n[site](https://example.org)'} />);
    expect(screen.getByRole('heading', { name: 'Title' })).toBeTruthy();
    expect(screen.getAllByRole('listitem')).toHaveLength(2);
    expect(document.querySelector('img')).toBeNull();
    expect(screen.getByText('site').getAttribute('title')).toBe('https://example.org');
  });
});
