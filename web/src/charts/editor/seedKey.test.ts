import { EditorState } from '@codemirror/state';
import { beforeEach, describe, expect, it } from 'vitest';
import { editorDocumentId } from '../../editor/documentIdFacet';
import { useVirtualDocumentsStore } from '../../stores/virtualDocumentsStore';
import { documentSeed } from '../hash';
import { documentSeedOf } from './chartsField';
import { chartSeedKey } from './seedKey';

const stateFor = (sessionId: string) => EditorState.create({ doc: '```mermaid\npie\n  "A" : 1\n```\n', extensions: [editorDocumentId.of(() => sessionId)] });

beforeEach(() => useVirtualDocumentsStore.setState({ entries: {} }));

describe('the chart seed of a draft', () => {
  it('is the id its front matter holds, the id the saved file keeps, so the colours survive the first save', () => {
    const draft = useVirtualDocumentsStore.getState().createVirtualWithContent({ title: 'Untitled', frontmatter: '---\ntitle: Untitled\nid: doc_0a1b2c3d4e5f\n---\n' });
    expect(chartSeedKey(draft)).toBe('doc_0a1b2c3d4e5f');
    expect(documentSeedOf(stateFor(draft))).toBe(documentSeedOf(stateFor('doc_0a1b2c3d4e5f')));
    expect(documentSeedOf(stateFor(draft))).toBe(documentSeed('doc_0a1b2c3d4e5f'));
  });

  it.each([
    ['a saved document', 'doc_ffffffffffff', 'doc_ffffffffffff'],
    ['an unknown draft', 'virtual://1-1', 'virtual://1-1'],
  ])('%s keeps its own id', (_name, id, key) => expect(chartSeedKey(id)).toBe(key));

  it('falls back to the draft path for a draft without an id', () => {
    const draft = useVirtualDocumentsStore.getState().createVirtualWithContent({ title: 'Untitled', frontmatter: '---\ntitle: Untitled\n---\n' });
    expect(chartSeedKey(draft)).toBe(draft);
  });
});
