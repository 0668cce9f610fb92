// Every argument the back end reads is one the page sends: for each command the page calls, the
// keys its calls send (the keys of object literals, of the variables and spreads they name, and of
// both sides of a condition) together hold every key of the command's row. The type check holds
// the other direction, since a key the back end does not read is no argument of the command's
// function. The bytes a command reads travel beside its arguments and are left out here.
//
// The few keys the back end reads for its other callers (`ostrel invoke`, scripts) and the page
// never needs are listed below with their reason; the list may only shrink.

import { readdirSync, readFileSync, statSync } from 'node:fs';
import { dirname, join, relative, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import ts from 'typescript';
import { describe, expect, it } from 'vitest';
import { COMMAND_TABLE, type CommandRow } from './commands';

const SOURCE_ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '..');

const LEFT_TO_OTHER_CALLERS: Readonly<Record<string, string>> = {
  // The page sends its cloud requests through its own client; `chat` serves the local model.
  'chat.authToken': 'the cloud provider of a call made outside the page',
  // The page names a conversation by its document id only.
  'clear_chat_messages.filePath': 'a conversation named by its file',
  'get_chat_messages.filePath': 'a conversation named by its file',
  'get_chat_messages.limit': 'the newest messages only',
};

function sourceFiles(folder: string): string[] {
  return readdirSync(folder).flatMap((name) => {
    const path = join(folder, name);
    if (statSync(path).isDirectory()) return sourceFiles(path);
    return /\.tsx?$/.test(name) && !/\.test\.tsx?$/.test(name) ? [path] : [];
  });
}

/** The keys an argument expression sends, or null where they cannot be read from the source. */
function keysOf(node: ts.Expression, file: ts.SourceFile): Set<string> | null {
  if (ts.isParenthesizedExpression(node) || ts.isAsExpression(node) || ts.isSatisfiesExpression(node)) return keysOf(node.expression, file);
  if (ts.isConditionalExpression(node)) {
    const whenTrue = keysOf(node.whenTrue, file);
    const whenFalse = keysOf(node.whenFalse, file);
    return whenTrue === null || whenFalse === null ? null : new Set([...whenTrue, ...whenFalse]);
  }
  if (ts.isIdentifier(node)) {
    const initializer = initializerOf(node.text, file);
    return initializer === undefined ? null : keysOf(initializer, file);
  }
  if (!ts.isObjectLiteralExpression(node)) return null;
  const keys = new Set<string>();
  for (const property of node.properties) {
    if (ts.isSpreadAssignment(property)) {
      const spread = keysOf(property.expression, file);
      if (spread === null) return null;
      spread.forEach((key) => keys.add(key));
    } else if (property.name !== undefined && (ts.isIdentifier(property.name) || ts.isStringLiteral(property.name))) {
      keys.add(property.name.text);
    }
  }
  return keys;
}

function initializerOf(name: string, file: ts.SourceFile): ts.Expression | undefined {
  let found: ts.Expression | undefined;
  const visit = (node: ts.Node) => {
    if (ts.isVariableDeclaration(node) && ts.isIdentifier(node.name) && node.name.text === name && node.initializer !== undefined) found ??= node.initializer;
    ts.forEachChild(node, visit);
  };
  visit(file);
  return found;
}

interface PageCalls {
  /** The keys each called command is sent, over all its calls. */
  readonly sent: Map<string, Set<string>>;
  /** Calls whose arguments are not written out where they are made. */
  readonly unread: string[];
}

function pageCalls(names: ReadonlySet<string>): PageCalls {
  const sent = new Map<string, Set<string>>();
  const unread: string[] = [];
  for (const path of sourceFiles(SOURCE_ROOT)) {
    const text = readFileSync(path, 'utf8');
    if (!text.includes('commands.')) continue;
    const file = ts.createSourceFile(path, text, ts.ScriptTarget.Latest, true, path.endsWith('.tsx') ? ts.ScriptKind.TSX : ts.ScriptKind.TS);
    const visit = (node: ts.Node) => {
      if (ts.isCallExpression(node) && ts.isPropertyAccessExpression(node.expression) && ts.isIdentifier(node.expression.expression) && node.expression.expression.text === 'commands' && names.has(node.expression.name.text)) {
        const command = node.expression.name.text;
        const keys = sent.get(command) ?? new Set<string>();
        sent.set(command, keys);
        const [args] = node.arguments;
        const found = args === undefined ? new Set<string>() : keysOf(args, file);
        if (found === null) unread.push(`${relative(SOURCE_ROOT, path)}:${file.getLineAndCharacterOfPosition(node.getStart()).line + 1} ${command}`);
        else found.forEach((key) => keys.add(key));
      }
      ts.forEachChild(node, visit);
    };
    visit(file);
  }
  return { sent, unread };
}

describe('the keys the page sends', () => {
  const rows: readonly CommandRow[] = COMMAND_TABLE;
  const { sent, unread } = pageCalls(new Set(rows.filter((row) => row.rawBody !== true).map((row) => row.name)));

  it('are written out at every call, so that they can be held to the table', () => {
    expect(unread).toEqual([]);
    expect(sent.size).toBeGreaterThan(180);
  });

  it('hold every key the back end reads of each command the page calls', () => {
    const neverSent = rows.flatMap((row) => {
      const keys = sent.get(row.name);
      if (keys === undefined || row.rawBody === true) return [];
      return row.args.filter((key) => key !== row.bytes && !keys.has(key)).map((key) => `${row.name}.${key}`);
    }).sort();
    expect(neverSent).toEqual(Object.keys(LEFT_TO_OTHER_CALLERS).sort());
  });
});
