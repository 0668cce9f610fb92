// An answer of the assistant: its reasoning behind a toggle, the answer, notes on a cut document and
// on rules saved into the document's memory, and the tools it called as small badges.

import { useState } from 'react';
import { shownAnswerText } from '../entryRules';
import { toolLabel } from '../formats';
import { undoSavedRule } from '../memoryUndo';
import { MarkdownView } from './MarkdownView';
import type { ChatEntry, ToolCall } from '../types';
import styles from '../Chat.module.css';

const cut = (text: string) => (text.length > 100 ? `${text.slice(0, 100)}...` : text);
const shown = (value: unknown) => (typeof value === 'string' ? value : JSON.stringify(value));

function toolTooltip(call: ToolCall): string {
  return [call.tool_name, `Input: ${cut(shown(call.input) ?? '')}`, `Output: ${cut(call.output)}`, ...(call.is_error ? ['(error)'] : [])].join('\n');
}

export function truncationNote(injected: number, total: number): string {
  return `Showing the first ${injected.toLocaleString('en-US')} of ${total.toLocaleString('en-US')} words - the rest is beyond this model's context window. Use Cloud or a larger-context model for the full document.`;
}

export function AssistantMessage({ entry, editorDocumentId }: { readonly entry: ChatEntry; readonly editorDocumentId: string | null }) {
  const [thoughtsOpen, setThoughtsOpen] = useState(false);
  const content = shownAnswerText(entry);
  const thinking = entry.thinking ?? '';
  const toolCalls = entry.toolCalls ?? [];
  if (content === '' && thinking.trim() === '' && toolCalls.length === 0) return null;
  const memory = entry.memoryChanges;
  return (
    <div className={styles.assistantMessage}>
      {thinking.trim() !== '' && (
        <div className={styles.thoughts}>
          <button type="button" className={styles.linkButton} onClick={() => setThoughtsOpen(!thoughtsOpen)} aria-expanded={thoughtsOpen}>
            {thoughtsOpen ? '▼ Hide thoughts' : '▶ Show thoughts'}
          </button>
          {thoughtsOpen && <div className={styles.thoughtsText}>{thinking}</div>}
        </div>
      )}
      {content !== '' && <MarkdownView text={content} />}
      {entry.contentTruncation !== undefined && <p className={styles.note}>{truncationNote(entry.contentTruncation.injectedWords, entry.contentTruncation.totalWords)}</p>}
      {memory !== undefined && memory.addedRules.length > 0 && (
        <div className={styles.memoryChanges}>
          {memory.addedRules.map((rule) => (
            <div key={rule}>
              {memory.undone === true ? 'Rule removed: ' : 'Saved rule: '}
              {rule}
            </div>
          ))}
          {memory.undone !== true && (
            <button type="button" className={styles.linkButton} title="Remove this rule from the document's memory" onClick={() => void undoSavedRule(entry, editorDocumentId)}>
              Undo
            </button>
          )}
        </div>
      )}
      {toolCalls.length > 0 && (
        <div className={styles.toolBadges}>
          {toolCalls.map((call, index) => (
            <span key={index} className={call.is_error ? `${styles.toolBadge} ${styles.toolBadgeError}` : styles.toolBadge} title={toolTooltip(call)}>
              {toolLabel(call.tool_name, call.input)}
            </span>
          ))}
        </div>
      )}
    </div>
  );
}
