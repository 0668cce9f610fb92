// The calculation lines of a document, rebuilt from its text: front matter and code fences are left
// out (a mermaid fence only for calculations: its body may still use `$` names), every other line
// that begins with `$` is a definition, an expression, a line still being typed, or prose that only
// looks like a calculation. A line whose text is unchanged reuses the previous model's parse.

import { collectRefs, parseExpression, type Node } from './parser';
import { commentStart, definitionParts, endsWithOperator } from './lineText';
import { isNameStart } from './names';
import { VariableError } from './values';

export type LineKind = 'definition' | 'expression';

/** What a calculation line is, apart from where it stands. */
interface ParsedLine {
  readonly kind: LineKind;
  readonly name: string | null;
  readonly exprSource: string;
  /** The line before its comment, trailing spaces removed. */
  readonly source: string;
  /** The trimmed comment text after `//`, or null. */
  readonly comment: string | null;
  readonly ast: Node | null;
  readonly parseError: VariableError | null;
  readonly refs: ReadonlySet<string>;
  readonly incomplete: boolean;
  readonly commentFrom?: number;
}

/** A calculation line by its number: where it stands is read from the text (`doc.line(lineNumber)`), so that an edit that adds or removes no line leaves it as it is. */
export interface ModelLine extends ParsedLine {
  readonly lineNumber: number;
}

export interface ExcludedRange {
  readonly fromLine: number;
  readonly toLine: number;
  readonly referenceOnly: boolean;
  readonly bodyFromLine?: number;
  readonly bodyToLine?: number;
}

export interface VariablesModel {
  readonly lines: readonly ModelLine[];
  readonly lineByNumber: ReadonlyMap<number, ModelLine>;
  readonly definitions: ReadonlyMap<string, ModelLine>;
  readonly duplicates: readonly ModelLine[];
  readonly excluded: readonly ExcludedRange[];
  /** Per defined name, the text of all its definition lines: what tells a changed definition. */
  readonly definitionTexts: ReadonlyMap<string, string>;
  /** Parsed lines by their text, for the next model. */
  readonly parsed: ReadonlyMap<string, ParsedLine | null>;
}

const EMPTY_REFS: ReadonlySet<string> = new Set();
const FENCE_OPEN = /^[ \t]{0,3}(`{3,}|~{3,})(.*)$/;
const FENCE_CLOSE = /^[ \t]{0,3}(`{3,}|~{3,})[ \t]*$/;

/** Whether a line opens or closes a fenced block. */
export function isFence(text: string): boolean {
  return FENCE_OPEN.test(text);
}

function commentParts(text: string): { source: string; comment: string | null; commentFrom?: number } {
  const at = commentStart(text);
  if (at < 0) return { source: text.trimEnd(), comment: null };
  return { source: text.slice(0, at).trimEnd(), comment: text.slice(at + 2).trim(), commentFrom: at };
}

/** A `$` line as a calculation line, or null when it is prose. */
function parseLine(text: string): ParsedLine | null {
  const { source, comment, commentFrom } = commentParts(text);
  const base = { source, comment, ...(commentFrom === undefined ? {} : { commentFrom }) };
  const definition = definitionParts(source);
  if (definition !== null) {
    const { name, expression } = definition;
    const common = { ...base, kind: 'definition' as const, name, exprSource: expression };
    if (expression === '') return { ...common, ast: null, parseError: null, refs: EMPTY_REFS, incomplete: true };
    const parsed = parseExpression(expression);
    if (parsed.ok) return { ...common, ast: parsed.ast, parseError: null, refs: collectRefs(parsed.ast), incomplete: false };
    if (endsWithOperator(expression)) return { ...common, ast: null, parseError: null, refs: EMPTY_REFS, incomplete: true };
    return { ...common, ast: null, parseError: new VariableError('parse', parsed.message), refs: EMPTY_REFS, incomplete: false };
  }
  const expression = (isNameStart(source[1]) ? source : source.slice(1)).trim();
  const common = { ...base, kind: 'expression' as const, name: null, exprSource: expression };
  if (expression === '' || expression === '$') return { ...common, ast: null, parseError: null, refs: EMPTY_REFS, incomplete: true };
  const parsed = parseExpression(expression);
  if (parsed.ok) {
    if (parsed.ast.type === 'Compound') return null;
    return { ...common, ast: parsed.ast, parseError: null, refs: collectRefs(parsed.ast), incomplete: false };
  }
  return endsWithOperator(expression) ? { ...common, ast: null, parseError: null, refs: EMPTY_REFS, incomplete: true } : null;
}

interface OpenFence {
  readonly fromLine: number;
  readonly char: string;
  readonly length: number;
  readonly mermaid: boolean;
}

/** Where each definition stands: the first complete one of a name defines it, a later one is a duplicate. */
function definitionsOf(lines: readonly ModelLine[]): Pick<VariablesModel, 'definitions' | 'duplicates' | 'definitionTexts'> {
  const definitions = new Map<string, ModelLine>();
  const duplicates: ModelLine[] = [];
  const definitionTexts = new Map<string, string>();
  for (const entry of lines) {
    if (entry.kind !== 'definition') continue;
    const name = entry.name!;
    definitionTexts.set(name, definitionTexts.has(name) ? `${definitionTexts.get(name)}\n${entry.source}` : entry.source);
    if (entry.incomplete) continue;
    if (definitions.has(name)) duplicates.push(entry);
    else definitions.set(name, entry);
  }
  return { definitions, duplicates, definitionTexts };
}

/** A line of the text now, as the model reads it. */
export interface EditedLine {
  readonly lineNumber: number;
  readonly text: string;
}

/**
 * The model after an edit that changed the texts of `edited` lines, where no line was added or
 * removed and no edited line is, before or after, a fence, a front matter rule or inside one (the
 * caller checks): only the edited lines are read again. The parses of `model` are lent on, not
 * extended, so that typing does not grow them.
 */
export function modelWithEditedLines(model: VariablesModel, edited: readonly EditedLine[]): VariablesModel {
  const now = new Map<number, ModelLine | null>();
  for (const { lineNumber, text } of edited) {
    let line = text.startsWith('$') ? model.parsed.get(text) : null;
    if (line === undefined) line = parseLine(text);
    now.set(lineNumber, line === null ? null : { ...line, lineNumber });
  }
  // Lines that read as prose before and after (a `$` line still being typed into a sentence) change nothing.
  if ([...now].every(([number, line]) => line === null && !model.lineByNumber.has(number))) return model;
  const lineByNumber = new Map(model.lineByNumber);
  // Whether every edited line is a calculation line before and after alike, and none a definition.
  let sameLines = true;
  let sameDefinitions = true;
  for (const [number, line] of now) {
    const before = model.lineByNumber.get(number);
    if ((before === undefined) !== (line === null)) sameLines = false;
    if (before?.kind === 'definition' || line?.kind === 'definition') sameDefinitions = false;
    if (line === null) lineByNumber.delete(number);
    else lineByNumber.set(number, line);
  }
  const lines = sameLines ? replacedLines(model.lines, now) : mergedLines(model.lines, now);
  return { ...model, lines, lineByNumber, ...(sameDefinitions ? {} : definitionsOf(lines)) };
}

/** The index in `lines` (in order of their numbers) of line `number`, or -1. */
function indexOfLine(lines: readonly ModelLine[], number: number): number {
  let low = 0;
  let high = lines.length - 1;
  while (low <= high) {
    const middle = (low + high) >> 1;
    const at = lines[middle]!.lineNumber;
    if (at === number) return middle;
    if (at < number) low = middle + 1;
    else high = middle - 1;
  }
  return -1;
}

/** The lines with each edited one replaced in its place (each was and is a calculation line, or was and is prose). */
function replacedLines(lines: readonly ModelLine[], now: ReadonlyMap<number, ModelLine | null>): ModelLine[] {
  const next = [...lines];
  for (const [number, line] of now) if (line !== null) next[indexOfLine(lines, number)] = line;
  return next;
}

/** The lines with the edited ones taken out and those that are calculation lines now put in their places. */
function mergedLines(lines: readonly ModelLine[], now: ReadonlyMap<number, ModelLine | null>): ModelLine[] {
  const fresh = [...now.values()].filter((line) => line !== null).sort((a, b) => a.lineNumber - b.lineNumber);
  const merged: ModelLine[] = [];
  let next = 0;
  for (const line of lines) {
    while (next < fresh.length && fresh[next]!.lineNumber < line.lineNumber) merged.push(fresh[next++]!);
    if (!now.has(line.lineNumber)) merged.push(line);
  }
  while (next < fresh.length) merged.push(fresh[next++]!);
  return merged;
}

/** Builds the model from the document's lines; `previous` lends the parses of unchanged lines. */
export function buildModel(lines: Iterable<string>, previous?: VariablesModel): VariablesModel {
  const cache = previous?.parsed;
  const parsed = new Map<string, ParsedLine | null>();
  const modelLines: ModelLine[] = [];
  const lineByNumber = new Map<number, ModelLine>();
  const excluded: ExcludedRange[] = [];
  let frontMatter = false;
  let fence: OpenFence | null = null;
  let lineNumber = 0;
  for (const text of lines) {
    lineNumber += 1;
    if (lineNumber === 1 && text === '---') {
      frontMatter = true;
      continue;
    }
    if (frontMatter) {
      if (text === '---') {
        frontMatter = false;
        excluded.push({ fromLine: 1, toLine: lineNumber, referenceOnly: false });
      }
      continue;
    }
    if (fence !== null) {
      const close = FENCE_CLOSE.exec(text);
      if (close !== null && close[1]![0] === fence.char && close[1]!.length >= fence.length) {
        excluded.push(fenceRange(fence, lineNumber, lineNumber - 1));
        fence = null;
      }
      continue;
    }
    const open = FENCE_OPEN.exec(text);
    if (open !== null) {
      fence = { fromLine: lineNumber, char: open[1]![0]!, length: open[1]!.length, mermaid: open[2]!.trim() === 'mermaid' };
      continue;
    }
    if (!text.startsWith('$')) continue;
    let line = cache?.get(text);
    if (line === undefined) line = parseLine(text);
    parsed.set(text, line);
    if (line === null) continue;
    const entry: ModelLine = { ...line, lineNumber };
    modelLines.push(entry);
    lineByNumber.set(lineNumber, entry);
  }
  if (frontMatter) excluded.push({ fromLine: 1, toLine: lineNumber, referenceOnly: false });
  if (fence !== null) excluded.push(fenceRange(fence, lineNumber, lineNumber));
  return { lines: modelLines, lineByNumber, ...definitionsOf(modelLines), excluded, parsed };
}

/** The range of a fence from its opening line to `toLine`, its body ending on `bodyToLine`. */
function fenceRange(fence: OpenFence, toLine: number, bodyToLine: number): ExcludedRange {
  if (!fence.mermaid) return { fromLine: fence.fromLine, toLine, referenceOnly: false };
  return { fromLine: fence.fromLine, toLine, referenceOnly: true, bodyFromLine: fence.fromLine + 1, bodyToLine };
}

export function buildModelFromText(text: string, previous?: VariablesModel): VariablesModel {
  return buildModel(text.split('\n'), previous);
}
