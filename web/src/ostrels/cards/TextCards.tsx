// The cards of results that are text: a text, a list of items to tick, a JSON value.

import { useEffect, useState } from 'react';
import { chat, textDigest, MarkdownView, ResultViewport } from '../../chat/api';
import { resolveOstrelIcon, useOstrels, useOstrelsUiStore } from '../catalogue';
import { replacesSelection, runDropdownItems } from './cardRules';
import { ActionBar, CardFrame, CardHeader, type CardAction } from './CardParts';
import { isOstrelResult, recipeName, type ResultCardProps } from './cardProps';
import styles from './Cards.module.css';

export const CUT_OFF_NOTE = 'The answer was cut off at the length limit. Run it on a smaller part of the document to get all of it.';

function useRunAction(props: ResultCardProps): CardAction[] {
  const { ostrels } = useOstrels();
  const quick = useOstrelsUiStore((state) => state.settings?.quick_actions.items);
  if (!isOstrelResult(props.entry)) return [];
  return [{ type: 'run_ostrel', label: 'Run', dropdown: runDropdownItems(ostrels, quick ?? []) }];
}

function setAsideToggle(props: ResultCardProps) {
  const setAside = props.entry.status === 'dismissed';
  return { kind: 'set-aside' as const, setAside, onToggle: () => props.onAction(setAside ? 'restore' : 'dismiss') };
}

/** "1 item", "5 items". */
export const itemsDigest = (count: number): string => `${count} ${count === 1 ? 'item' : 'items'}`;

/**
 * The viewport of a text result: previewed while it is the chat's latest result and not set aside,
 * else summed up by its digest; set aside forces it shut, and it closes when it stops being the latest.
 */
function TextViewport({ text, latest, setAside }: { readonly text: string; readonly latest: boolean; readonly setAside: boolean }) {
  const [expanded, setExpanded] = useState(false);
  useEffect(() => {
    if (!latest || setAside) setExpanded(false);
  }, [latest, setAside]);
  return (
    <ResultViewport digest={textDigest(text)} mode={latest && !setAside ? 'preview' : 'digest'} forceCollapse={setAside} expanded={expanded} onToggle={setExpanded}>
      <MarkdownView text={text} />
    </ResultViewport>
  );
}

const OPEN_AS_DOCUMENT: CardAction = { type: 'open_as_document', label: 'Open as Document' };

export function TextResultCard(props: ResultCardProps) {
  const { entry } = props;
  const run = useRunAction(props);
  if (entry.textResult === undefined) return null;
  const ready = entry.status === 'completed' || entry.status === 'applied';
  const actions: CardAction[] = ready
    ? [
        ...run,
        replacesSelection(entry, props.editorSelection)
          ? { type: 'replace', label: 'Replace' }
          : {
              type: 'insert_end',
              label: 'Insert',
              dropdown: [
                { type: 'insert_at_cursor', label: 'Insert at Cursor' },
                { type: 'insert_end', label: 'Insert at End' },
                { type: 'open_as_document', label: 'Open as Document', separatorBefore: true },
              ],
            },
        { type: 'copy', label: 'Copy' },
      ]
    : [];
  const icon = entry.source.type === 'ostrel' ? resolveOstrelIcon(entry.source.ostrelIcon ?? entry.source.ostrelId) : 'file-text';
  return (
    <CardFrame entry={entry} dimmed={entry.status === 'dismissed'}>
      <CardHeader entry={entry} icon={icon} title={recipeName(entry, 'Text Result')} toggle={setAsideToggle(props)} />
      {entry.status === 'pending' || entry.status === 'executing' ? (
        <div className={styles.body}>
          <MarkdownView text={entry.textResult.text} />
        </div>
      ) : (
        <div className={styles.body}>
          <TextViewport text={entry.textResult.text} latest={props.isLatestResult === true} setAside={entry.status === 'dismissed'} />
        </div>
      )}
      {entry.cutOff === true && <p className={styles.warning}>{CUT_OFF_NOTE}</p>}
      <ActionBar actions={actions} scopeLabel={props.selectionInside === true ? 'Selection' : undefined} onAction={props.onAction} />
    </CardFrame>
  );
}

export function ListResultCard(props: ResultCardProps) {
  const { entry, documentId } = props;
  const run = useRunAction(props);
  const list = entry.listResult;
  if (list === undefined) return null;
  const completed = entry.status === 'completed';
  const isTags = (list.listType as string) === 'tags';
  const selected = list.items.filter((item) => item.selected).length;
  const actions: CardAction[] = completed
    ? [
        ...run,
        ...(isTags ? [{ type: 'apply_tags', label: `Apply ${selected} ${selected === 1 ? 'Tag' : 'Tags'}` }] : []),
        OPEN_AS_DOCUMENT,
        { type: 'copy', label: 'Copy' },
      ]
    : [];
  const toggleItem = (id: string) =>
    chat.updateMessage(documentId, entry.id, { listResult: { ...list, items: list.items.map((item) => (item.id === id ? { ...item, selected: !item.selected } : item)) } });
  return (
    <CardFrame entry={entry} dimmed={entry.status === 'applied' || entry.status === 'dismissed'}>
      <CardHeader entry={entry} icon={isTags ? 'tag' : 'clipboard-list'} title={recipeName(entry, 'List Result')} toggle={setAsideToggle(props)} />
      <span className={styles.muted}>{itemsDigest(list.items.length)}</span>
      <ResultViewport digest={itemsDigest(list.items.length)} mode={entry.status === 'dismissed' ? 'digest' : 'preview'} forceCollapse={entry.status === 'dismissed'}>
        {list.items.map((item) => (
          <label key={item.id} className={styles.row}>
            <input type="checkbox" checked={item.selected} disabled={!completed} onChange={() => toggleItem(item.id)} />
            {item.label}
          </label>
        ))}
      </ResultViewport>
      {entry.status === 'applied' && <span className={styles.badge}>✓ Applied</span>}
      <ActionBar actions={actions} onAction={props.onAction} />
    </CardFrame>
  );
}

export function JsonResultCard(props: ResultCardProps) {
  const { entry } = props;
  const run = useRunAction(props);
  if (entry.jsonResult === undefined) return null;
  const text = JSON.stringify(entry.jsonResult.data, null, 2);
  const lines = text.split('\n').length;
  const actions: CardAction[] = entry.status === 'completed' ? [...run, OPEN_AS_DOCUMENT, { type: 'copy', label: 'Copy JSON' }] : [];
  return (
    <CardFrame entry={entry} dimmed={entry.status === 'applied' || entry.status === 'dismissed'}>
      <CardHeader entry={entry} icon="file-json" title={recipeName(entry, 'JSON Result')} toggle={setAsideToggle(props)} />
      <span className={styles.muted}>{lines} lines</span>
      <ResultViewport digest={`${lines} lines`} mode={entry.status === 'dismissed' ? 'digest' : 'preview'} forceCollapse={entry.status === 'dismissed'}>
        <pre className={styles.code}>{text}</pre>
      </ResultViewport>
      {entry.status === 'applied' && <span className={styles.badge}>✓ Copied</span>}
      <ActionBar actions={actions} onAction={props.onAction} />
    </CardFrame>
  );
}
