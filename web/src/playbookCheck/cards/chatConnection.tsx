// What the chat takes from Playbook Check: the card of a playbook check's result in its list, with
// the retry of its failed sections.

import { setResultCardRenderer } from '../../chat/api';
import { RetryControl } from '../../ostrels/api';
import { PlaybookResultCard } from './PlaybookResultCard';

/** Connects the chat to the playbook result cards; the answer disconnects them. */
export function connectPlaybookResults(): () => void {
  return setResultCardRenderer(['playbook_result'], (entry) => (
    <>
      <PlaybookResultCard entry={entry} />
      <RetryControl entry={entry} documentId={entry.documentId} />
    </>
  ));
}
