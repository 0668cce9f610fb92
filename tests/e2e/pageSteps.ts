// Small steps and locators of the page that many browser tests share.
import { expect, type Page } from '@playwright/test';
import { openInRunningBackend, type BackendFolders } from './backend';

/** The omnibox, where chat messages and palette commands are typed. */
export const omnibox = (page: Page) => page.getByRole('textbox', { name: 'Message' });

/** The chat list's entries of one message type (`user`, `assistant`, `text_result`, …). */
export const chatEntries = (page: Page, type: string) => page.getByTestId('chat-list').locator(`[data-message-type="${type}"]`);

/**
 * Hands `file` to the running back end of `folders` (as a second launch does) and waits for the
 * editor. `env` is the running back end's own additions, e.g. a private keyring's variables.
 */
export async function openDocument(page: Page, folders: BackendFolders, file: string, env: NodeJS.ProcessEnv = {}): Promise<void> {
  openInRunningBackend(folders, [file], env);
  await expect(page.locator('.cm-content')).toBeVisible();
}

/** A yellow assessment of the passage `text` in document `documentId`, with no note; `extra` overrides. */
export function assessmentMarker(documentId: string, id: string, text: string, extra: Record<string, unknown> = {}): Record<string, unknown> {
  return {
    id,
    documentId,
    source: { type: 'agent', messageId: 'msg-1', standalone: true },
    semantics: 'assessment',
    target: { type: 'pattern', text },
    color: '',
    status: 'yellow',
    comment: '',
    ...extra,
  };
}

/**
 * Stores `markers` (keyed by their ids) in local storage before the page's first load, as the
 * page would have kept them; later loads of the same tab keep whatever the page made of them.
 */
export async function placeMarkers(page: Page, markers: Readonly<Record<string, unknown>>): Promise<void> {
  await page.addInitScript((value) => {
    if (sessionStorage.getItem('e2e-markers-placed') !== null) return;
    sessionStorage.setItem('e2e-markers-placed', '1');
    localStorage.setItem('ostrel-markers-v2', value);
  }, JSON.stringify({ state: { markers }, version: 1 }));
}
