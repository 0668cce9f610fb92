import { EditorState } from '@codemirror/state';
import { describe, expect, it } from 'vitest';
import { csvLineEnds } from './documentText';
import { lineChanges } from './lineChanges';

// Each case: the editor's text, the new text, and the old lines a caret inside stays with (every
// other old line is changed or removed).
const cases: readonly { name: string; before: string; after: string; kept: readonly string[]; csv?: boolean }[] = [
  { name: 'equal texts', before: 'aa\nbb', after: 'aa\nbb', kept: ['aa', 'bb'] },
  { name: 'a line inserted above and one appended', before: 'aa\nbb\ncc\ndd', after: 'aa\nXX\nbb\ncc\ndd\nYY', kept: ['aa', 'bb', 'cc', 'dd'] },
  { name: 'a line changed in the middle', before: 'aa\nbb\ncc', after: 'aa\nBB\ncc', kept: ['aa', 'cc'] },
  { name: 'the first and the last lines removed', before: 'aa\nbb\ncc', after: 'bb', kept: ['bb'] },
  { name: 'lines moved past others', before: 'aa\nbb\ncc\ndd\nee', after: 'cc\ndd\naa\nbb\nee', kept: ['cc', 'dd', 'ee'] },
  { name: 'CR LF lines of a file that splits at every line end', before: 'aa\nbb\ncc', after: 'aa\r\nbb\r\nXX\r\ncc', kept: ['aa', 'bb', 'cc'] },
  { name: 'a CSV file of CR LF lines with an LF put inside a cell', before: 'k,v\r\n1,"x"\r\n2,y', after: 'k,v\r\n1,"x\ny"\r\n2,y', kept: ['k,v', '2,y'], csv: true },
  { name: 'everything replaced', before: 'aa', after: 'bb\ncc', kept: [] },
];

describe('a text replaced from outside changes only the lines that differ', () => {
  it.each(cases)('$name', ({ before, after, kept, csv }) => {
    const state = EditorState.create({ doc: before, extensions: csv === true ? csvLineEnds(before) : [] });
    const { changes, state: next } = state.update({ changes: lineChanges(state, after) });
    expect(next.sliceDoc()).toBe(csv === true ? after : after.replace(/\r\n/g, '\n'));
    const stayed = Array.from({ length: state.doc.lines }, (_, index) => state.doc.line(index + 1)).filter((line) => {
      const middle = line.from + 1;
      const mapped = [changes.mapPos(middle, -1), changes.mapPos(middle, 1)];
      return mapped.every((pos) => next.doc.lineAt(pos).text === line.text && pos - next.doc.lineAt(pos).from === 1);
    });
    expect(stayed.map((line) => line.text)).toEqual(kept);
  });
});
