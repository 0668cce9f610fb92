// Before a result is stored, its quotes are tied to the document's exact wording: playbook evidence
// is verified (and given its section), and the quotes of traffic-light issues and annotations are
// replaced by the text they were found at, so that they resolve exactly from then on.

import type { AnnotationTarget, PlaybookMessageData } from '../../ostrelResults/api';
import type { MarkerMessage } from '../message';
import { headingsOf, sectionAt } from './headings';
import { createResolutionContext, type ResolutionContext } from './normalize';
import { occurrenceAt, resolveTarget } from './resolveTarget';
import { verifyQuote } from './verifyQuote';

/** Every evidence item verified against the text, with its place and section; unchanged for an empty text. */
export function markPlaybookResult<T extends PlaybookMessageData>(result: T, docText: string, context: ResolutionContext = createResolutionContext(docText)): T {
  if (docText === '') return result;
  let headings: ReturnType<typeof headingsOf> | null = null;
  return {
    ...result,
    positions: result.positions.map((position) => ({
      ...position,
      evidence: position.evidence.map((item) => {
        const found = verifyQuote(item.quote, context);
        if (found === null) return { ...item, target: { text: item.quote }, verified: false, section: null };
        headings ??= headingsOf(docText);
        return { ...item, target: { text: found.text, occurrence: found.occurrence }, verified: true, section: sectionAt(headings, found.from) };
      }),
    })),
  };
}

function snapTarget(target: AnnotationTarget, context: ResolutionContext): AnnotationTarget {
  if (target.type !== 'pattern' || target.pattern === '') return target;
  const found = resolveTarget({ type: 'pattern', text: target.pattern, occurrence: 1 }, context.text, { allowFuzzy: true, context });
  if (found === null) return target;
  const text = context.text.slice(found.from, found.to);
  const occurrence = occurrenceAt(text, context, found.from);
  if (text === target.pattern && occurrence === (target.occurrence ?? 1)) return target;
  return { ...target, pattern: text, occurrence };
}

/** The message with its result's quotes snapped to the text; the same object when nothing applies. */
export function snapResultTargets<T extends MarkerMessage>(message: T, docText: string): T {
  if (docText === '') return message;
  const context = createResolutionContext(docText);
  if (message.messageType === 'playbook_result' && message.playbookResult !== undefined) {
    return { ...message, playbookResult: markPlaybookResult(message.playbookResult, docText, context) };
  }
  const traffic = message.trafficLightResult;
  if (message.messageType === 'traffic_light_result' && traffic !== undefined && traffic.issues.length > 0) {
    return { ...message, trafficLightResult: { ...traffic, issues: traffic.issues.map((issue) => ({ ...issue, target: snapTarget(issue.target, context) })) } };
  }
  const annotations = message.annotationsResult;
  if (message.messageType === 'annotations_result' && annotations !== undefined && annotations.annotations.length > 0) {
    return {
      ...message,
      annotationsResult: { ...annotations, annotations: annotations.annotations.map((item) => ({ ...item, target: snapTarget(item.target, context) })) },
    };
  }
  return message;
}
