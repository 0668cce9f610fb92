import { expect, test, type Page } from '@playwright/test';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { pageAddress, sharedAccess } from '../../tests/e2e/pageAddress';
import { invokeCommand, openInRunningBackend, sharedFolders } from '../../tests/e2e/backend';
import { keystrokeFrameTimes, summary } from '../frameTimes';

// The chat panel with a long history beside an empty chat: how long the document's chat takes to
// be drawn after its tab opens (the history read and its newest entry painted), and how long one
// character typed in the omnibox takes to reach the screen. Prints the figures; nothing is asserted.

const ENTRIES = 2_000;
const KEYSTROKES = 150;

function history(documentId: string): object[] {
  const start = Date.parse('2026-03-05T09:00:00Z');
  return Array.from({ length: ENTRIES }, (_, index) => {
    const user = index % 2 === 0;
    return {
      id: `msg_bench_${String(index).padStart(5, '0')}`,
      documentId,
      messageType: user ? 'user' : 'assistant',
      source: { type: user ? 'user' : 'assistant' },
      createdAt: new Date(start + index * 1000).toISOString(),
      content: user ? `Question ${index} about the notice period?` : `Answer ${index}: the notice period is **30 days**, see [the clause](#Terms).\n\n- one point\n- another point`,
      thinking: null,
      resultData: null,
      toolCalls: null,
      attachments: null,
      inputContext: null,
      status: null,
      isActive: null,
      annotationCount: 0,
    };
  });
}

async function openChat(page: Page, file: string, newestId: string | null): Promise<number> {
  await page.goto(await pageAddress());
  await expect(page.getByTestId('empty-state')).toBeVisible();
  const opened = await page.evaluate(() => performance.now());
  openInRunningBackend(sharedFolders(), [file]);
  await page.waitForFunction(
    (id) => (id === null ? document.querySelector('[data-testid="chat-empty"]') !== null : document.querySelector(`[data-testid="chat-list"] [data-message-id="${id}"]`) !== null),
    newestId,
    { timeout: 60_000, polling: 'raf' },
  );
  const painted = await page.evaluate(() => new Promise<number>((resolve) => requestAnimationFrame(() => resolve(performance.now()))));
  return painted - opened;
}

async function omniboxKeystrokes(page: Page): Promise<number[]> {
  const field = page.getByRole('textbox', { name: 'Message' });
  await field.click();
  return keystrokeFrameTimes(page, KEYSTROKES);
}

test('a chat of 2,000 entries beside an empty chat: first paint and omnibox typing', async ({ page }) => {
  test.setTimeout(300_000);
  const folder = mkdtempSync(path.join(tmpdir(), 'ostrel-bench-chat-'));
  try {
    const cases = [
      { name: 'empty chat', id: 'doc_0123456789c1', entries: 0 },
      { name: `chat of ${ENTRIES} entries`, id: 'doc_0123456789c2', entries: ENTRIES },
    ];
    for (const item of cases) {
      await invokeCommand(sharedAccess(), 'clear_chat_messages', { documentId: item.id });
      if (item.entries > 0) await invokeCommand(sharedAccess(), 'save_chat_messages_batch', { messages: history(item.id) });
      const file = path.join(folder, `${item.id}.md`);
      writeFileSync(file, `---\nid: ${item.id}\n---\n# Lease\n\n## Terms\n\nThe notice period is 30 days.\n`);
      const firstPaint = await openChat(page, file, item.entries === 0 ? null : `msg_bench_${String(item.entries - 1).padStart(5, '0')}`);
      const typing = await omniboxKeystrokes(page);
      console.log(`${item.name}: first paint ${firstPaint.toFixed(0)} ms after the tab opened`);
      console.log(summary(`${item.name}, omnibox typing`, typing, 'keystrokes'));
      await invokeCommand(sharedAccess(), 'clear_chat_messages', { documentId: item.id });
    }
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
});
