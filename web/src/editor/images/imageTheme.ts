// The look of pictures and of the chip shown when one cannot be.

import { EditorView } from '@codemirror/view';

export const imageTheme = EditorView.baseTheme({
  '.cm-editor-image-block': { display: 'flow-root', cursor: 'default' },
  '.cm-editor-image': {
    display: 'block',
    margin: '16px auto',
    maxWidth: '100%',
    height: 'auto',
    border: '1px solid var(--color-border)',
    borderRadius: 'var(--border-radius-md)',
  },
  '.cm-editor-image-error': {
    display: 'inline-block',
    padding: '4px 10px',
    borderRadius: 'var(--border-radius-sm)',
    border: '1px solid var(--color-drop-target-border)',
    backgroundColor: 'var(--color-drop-target-bg)',
    fontSize: 'var(--font-size-sm)',
    color: 'var(--color-text-secondary)',
  },
});
