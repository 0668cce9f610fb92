import { afterEach, describe, expect, it } from 'vitest';
import { useCurrentDocumentStore } from '../stores/currentDocumentStore';
import { primeDocumentIdCache, resetDocumentIds } from './documentIds';
import { installBackgroundMarksClearing, markCompletedIfBackground, useBackgroundMarksStore } from './backgroundMarks';

const marked = () => Object.keys(useBackgroundMarksStore.getState().completed).sort();

afterEach(() => {
  useBackgroundMarksStore.setState({ completed: {} });
  useCurrentDocumentStore.getState().setDocument(null, '', false);
  resetDocumentIds();
});

describe('background-completion marks', () => {
  it.each([
    ['another file is in the editor', '/w/other.md', '/w/a.md', true],
    ['no file is in the editor', null, '/w/a.md', true],
    ['its file is in the editor', '/w/a.md', '/w/a.md', false],
    ['no path is known and another document is shown', '/w/other.md', null, true],
    ['no path is known and the document itself is shown', '/w/a.md', null, false],
  ])('a result that finishes while %s: marked %s', (_case, shown, filePath, expected) => {
    primeDocumentIdCache('/w/a.md', 'doc-a');
    useCurrentDocumentStore.getState().setDocument(shown, '', true);
    markCompletedIfBackground('doc-a', filePath);
    expect(marked()).toEqual(expected ? ['doc-a'] : []);
  });

  it('opening the document clears its mark, and only its own', () => {
    const stop = installBackgroundMarksClearing();
    useCurrentDocumentStore.getState().setDocument('/w/other.md', '', true);
    markCompletedIfBackground('doc-a', '/w/a.md');
    // A draft's id is its path; no id is cached for it.
    markCompletedIfBackground('virtual://draft-1', 'virtual://draft-1');
    useCurrentDocumentStore.getState().setDocument('/w/a.md', '', true);
    expect(marked()).toEqual(['virtual://draft-1']);
    useCurrentDocumentStore.getState().setDocument('virtual://draft-1', '', true);
    expect(marked()).toEqual([]);
    stop();
  });
});
