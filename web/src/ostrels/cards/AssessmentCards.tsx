// The cards of results that mark the document: annotations and the traffic-light assessment. Their
// eye switches the highlights; their badges count the quotes that were found in the text.

import { useMemo } from 'react';
import { chat } from '../../chat/api';
import { jumpToMarker, markersStore, STATUS_COLORS } from '../../markers/api';
import { annotationBadge, counted, trafficLightBadge } from './cardRules';
import { CardFrame, CardHeader } from './CardParts';
import { firstResolved, setHighlightsActive, useResolvedCount } from './highlights';
import { recipeName, type ResultCardProps } from './cardProps';
import { colorName, normalizeColor, playbookCheckOstrel, useOstrelsUiStore } from '../catalogue';
import { useCurrentDocumentStore } from '../../stores/currentDocumentStore';
import { immediateSessionId } from '../../documents/api';
import { useDocumentsStore } from '../../stores/documentsStore';
import { getActiveEditor } from '../../stores/activeEditor';
import { usePlaybookRunRequestStore } from '../run';
import styles from './Cards.module.css';

export const CHECK_AGAINST_PLAYBOOK = 'Check against a playbook';

/**
 * Hands the playbook recipe, the card's document and its current text to Playbook Check. Shown only
 * while a playbook recipe exists and the card's document is the one open in the editor.
 */
function PlaybookCheckButton({ documentId }: { readonly documentId: string }) {
  const path = useCurrentDocumentStore((state) => state.filePath);
  const selected = useDocumentsStore((state) => state.selectedPath);
  // Read again whenever the recipes change.
  useOstrelsUiStore((state) => state.ostrels);
  const recipe = playbookCheckOstrel();
  if (recipe === null || path === null || selected !== path || immediateSessionId(path) !== documentId) return null;
  const start = () => {
    const text = getActiveEditor(path)?.getDocText() ?? useCurrentDocumentStore.getState().content;
    usePlaybookRunRequestStore.getState().requestRun({ ostrelItem: recipe, documentId, content: text.trim(), filePath: path, selectionText: null });
  };
  return (
    <button type="button" className={styles.action} onClick={start}>
      {CHECK_AGAINST_PLAYBOOK}
    </button>
  );
}

const SIGNAL: Readonly<Record<string, { readonly label: string; readonly color: string }>> = {
  green: { label: 'Safe', color: STATUS_COLORS.green },
  yellow: { label: 'Review', color: STATUS_COLORS.yellow },
  red: { label: 'Risk', color: STATUS_COLORS.red },
};

function JumpButton({ label, enabledTitle, active, ids, resolved }: { readonly label: string; readonly enabledTitle: string; readonly active: boolean; readonly ids: readonly string[]; readonly resolved: number }) {
  const enabled = active && resolved > 0;
  const title = !active ? 'Enable highlights to jump' : resolved === 0 ? 'No fragments resolved in the document' : enabledTitle;
  return (
    <button
      type="button"
      className={styles.action}
      disabled={!enabled}
      title={title}
      onClick={() => {
        const first = firstResolved(ids);
        if (first !== null) jumpToMarker(first);
      }}
    >
      {label}
    </button>
  );
}

export function AnnotationsResultCard(props: ResultCardProps) {
  const { entry, documentId } = props;
  const result = entry.annotationsResult;
  const deleted = useMemo(() => new Set(result?.deletedAnnotationIds ?? []), [result]);
  const annotations = useMemo(() => (result?.annotations ?? []).filter((item) => !deleted.has(item.id)), [result, deleted]);
  const ids = useMemo(() => annotations.map((item) => item.id), [annotations]);
  const resolved = useResolvedCount(ids);
  if (result === undefined) return null;
  const failed = result.failed === true;
  const active = entry.isActive === true;
  const byColor = new Map<string, number>();
  for (const item of annotations) byColor.set(normalizeColor(item.color), (byColor.get(normalizeColor(item.color)) ?? 0) + 1);
  const badge = annotationBadge(annotations.length, resolved);
  return (
    <CardFrame entry={entry} dimmed={!active && !failed}>
      <CardHeader
        entry={entry}
        icon="highlight"
        title={recipeName(entry, 'Annotations')}
        toggle={failed ? undefined : { kind: 'highlights', active, onToggle: () => setHighlightsActive(documentId, entry, !active) }}
      />
      <div className={styles.body}>{result.summary}</div>
      {failed && <p className={styles.warning}>⚠ Nothing was highlighted</p>}
      {[...byColor].map(([color, count]) => (
        <div key={color} className={styles.row} title={colorName(color)}>
          <span className={styles.dot} style={{ background: color }} />
          {counted(count, 'highlight')}
        </div>
      ))}
      {active && !failed && (
        <span className={badge.ok ? styles.badge : styles.warning} data-badge="highlights">
          {badge.text}
        </span>
      )}
      {annotations.length > 0 && <JumpButton label="Jump to First" enabledTitle="Jump to first highlight" active={active} ids={ids} resolved={resolved} />}
    </CardFrame>
  );
}

export function TrafficLightResultCard(props: ResultCardProps) {
  const { entry, documentId } = props;
  const result = entry.trafficLightResult;
  const dismissed = useMemo(() => new Set(result?.dismissedFindingIds ?? []), [result]);
  const issues = useMemo(() => (result?.issues ?? []).filter((issue) => !dismissed.has(issue.id)), [result, dismissed]);
  const clauses = (result?.missingClauses ?? []).filter((clause) => !dismissed.has(clause.id));
  const ids = useMemo(() => issues.map((issue) => `${entry.id}_${issue.id}`), [issues, entry.id]);
  const resolved = useResolvedCount(ids);
  const markers = markersStore.getState().markers;
  if (result === undefined) return null;
  const failed = result.error !== undefined;
  const active = entry.isActive === true;
  const failedSections = (result.batchRetry?.failed ?? []).length > 0 || (result.batchPartial?.failed ?? 0) > 0;
  const signal = SIGNAL[result.status];
  const showStatus = !failed && !(result.status === 'green' && failedSections) && signal !== undefined;
  const badge = trafficLightBadge({ issues: issues.length, resolved, missingClauses: clauses.length, failedSections });
  const dismissClause = (clauseId: string) => {
    chat.updateMessage(documentId, entry.id, { trafficLightResult: { ...result, dismissedFindingIds: [...(result.dismissedFindingIds ?? []), clauseId] } });
    markersStore.getState().removeMarkers([`${entry.id}_${clauseId}`]);
  };
  return (
    <CardFrame entry={entry} dimmed={!active && !failed}>
      <CardHeader
        entry={entry}
        icon="scale"
        title={recipeName(entry, 'Risk Assessment')}
        toggle={failed ? undefined : { kind: 'highlights', active, onToggle: () => setHighlightsActive(documentId, entry, !active) }}
      />
      {showStatus && (
        <div className={styles.row}>
          <span className={styles.dot} style={{ background: signal.color }} />
          {signal.label}
        </div>
      )}
      {failed ? <p className={styles.warning}>⚠ No assessment was made</p> : <div className={styles.body}>{result.reason}</div>}
      {issues.length > 0 && <span>Found {counted(issues.length, 'issue')}:</span>}
      {issues.map((issue, index) => {
        const markerId = ids[index] as string;
        const found = markers.get(markerId)?.resolvedRange !== undefined;
        const jump = () => {
          if (active && found) jumpToMarker(markerId);
        };
        return (
          <button
            key={issue.id}
            type="button"
            className={styles.issue}
            data-resolved={active && found}
            title={found ? 'Jump to this issue' : 'Fragment not found in document — AI quote doesn\u2019t match'}
            onClick={jump}
          >
            {found ? '' : ' ⚠ '}
            {issue.description}
          </button>
        );
      })}
      {clauses.length > 0 && <span>Not found in the document:</span>}
      {clauses.map((clause) => (
        <div key={clause.id} className={styles.row}>
          <span>
            {clause.clause}: {clause.reason}
          </span>
          <button type="button" className={styles.linkButton} aria-label={`Dismiss ${clause.clause}`} onClick={() => dismissClause(clause.id)}>
            Dismiss
          </button>
        </div>
      ))}
      {result.missingCheck === 'skipped_sections' && <p className={styles.muted}>Missing clauses are not checked on documents analysed in sections.</p>}
      {result.missingCheck === 'skipped_sections' && <PlaybookCheckButton documentId={documentId} />}
      {result.missingCheck === 'skipped_fragment' && <p className={styles.muted}>Missing clauses are checked only when this Ostrel runs on its own on the whole document.</p>}
      {((active && !failed) || issues.length > 0) && (
        <div className={styles.badgeRow}>
          {active && !failed && (
            <span className={badge.ok ? styles.badge : styles.warning} data-badge="issues">
              {badge.text}
            </span>
          )}
          {issues.length > 0 && <JumpButton label="Jump to First Issue" enabledTitle="Jump to first issue" active={active} ids={ids} resolved={resolved} />}
        </div>
      )}
    </CardFrame>
  );
}
