import { describe, expect, it } from 'vitest';
import { redactFileNames, redactMessage, redactPaths } from './redaction';
import { DOCUMENT_FORMAT_EXTENSIONS } from '../files/fileKinds';
import { IMPORT_FORMATS } from '../files/importFormats';

describe('redactPaths', () => {
  it.each([
    ['failed to load C:\\Users\\jane\\models\\qwen-0.5b.gguf', 'failed to load <path>'],
    ['cannot open /home/jane/My Documents/report draft/notes.md.', 'cannot open <path>.'],
    ['open "/Users/jane/Secret Plans/plan.md" failed', 'open "<path>" failed'],
    ["read '/tmp/x y/z' failed", "read '<path>' failed"],
    ['see file:///home/jane/a.pdf, then retry', 'see <path>, then retry'],
    ['share \\\\server\\team\\doc.docx!', 'share <path>!'],
    ['model at /opt/models/a.gguf; port 8080', 'model at <path>; port 8080'],
    ['error   in\n\n  engine', 'error in engine'],
    ['a /usr/lib path is kept, a/tmp too', 'a /usr/lib path is kept, a/tmp too'],
    ['two: /tmp/a /var/b', 'two: <path> <path>'],
  ])('%j becomes %j', (message, expected) => {
    expect(redactPaths(message)).toBe(expected);
  });

  it('cuts a long summary to 300 characters ending in an ellipsis', () => {
    const summary = redactPaths(`${'word '.repeat(100)}`);
    expect(summary.length).toBeLessThanOrEqual(300);
    expect(summary.endsWith('…')).toBe(true);
    expect(summary).not.toMatch(/ …$/);
  });
});

describe('redactFileNames', () => {
  it.each([
    ['could not read "Quarterly Report.DOCX" now', 'could not read "<file>" now'],
    ['model qwen2.5-0.5b-q4_k_m.gguf crashed', 'model <file> crashed'],
    ['version 1.2.3 and host example.com stay', 'version 1.2.3 and host example.com stay'],
    ['<path> kept', '<path> kept'],
  ])('%j becomes %j', (message, expected) => {
    expect(redactFileNames(message)).toBe(expected);
  });
});

describe('the file names the formats\' tables declare', () => {
  it.each([...DOCUMENT_FORMAT_EXTENSIONS, ...IMPORT_FORMATS.map((format) => format.extension)])('a %s file\'s name is taken out', (extension) => {
    expect(redactFileNames(`could not read Offer Draft.${extension.toUpperCase()} now`)).toBe('could not read Offer <file> now');
    expect(redactFileNames(`could not read "Offer Draft.${extension}"`)).toBe('could not read "<file>"');
  });
});

describe('redactMessage', () => {
  it('leaves neither the folder nor the file name of a Windows model path', () => {
    const out = redactMessage('llama-server: failed to load model D:\\Users\\Jane Doe\\AI\\llama-3.gguf (error 2)');
    expect(out).toBe('llama-server: failed to load model <path> (error 2)');
    expect(out).not.toMatch(/Jane|gguf/);
  });
});
