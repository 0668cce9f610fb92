// What the omnibox reads from a line: a slash command with its arguments, or a chat message; the
// table of slash commands and the palette items filtered by the word after "/".

import { formatShortcut } from '../../keybindings/api';
import { isMacPlatform } from '../../files/platform';

export type ParsedInput = { readonly kind: 'command'; readonly name: string; readonly args: string; readonly raw: string } | { readonly kind: 'chat'; readonly content: string };

export function parseInput(text: string): ParsedInput {
  const trimmed = text.trim();
  if (!trimmed.startsWith('/')) return { kind: 'chat', content: trimmed };
  const match = /^\/(\w+)\s*([\s\S]*)$/.exec(trimmed);
  if (match === null) return { kind: 'command', name: '', args: '', raw: trimmed };
  return { kind: 'command', name: match[1]!.toLowerCase(), args: match[2]!, raw: trimmed };
}

/** The word right after a "/" at the very start of the text, in lower case. */
export function palettePrefix(text: string): string {
  const match = /^\/(\w*)/.exec(text);
  return match === null ? '' : match[1]!.toLowerCase();
}

export const isCommandMode = (text: string): boolean => text.trimStart().startsWith('/');

export type CommandCategory = 'document' | 'search' | 'workflow' | 'navigation' | 'settings';

export interface SlashCommand {
  readonly name: string;
  readonly aliases: readonly string[];
  readonly description: string;
  readonly category: CommandCategory;
  readonly argument?: { readonly name: string; readonly required: boolean; readonly description: string };
  readonly shortcut?: string;
}

const command = (name: string, aliases: string[], description: string, category: CommandCategory, extra: Partial<SlashCommand> = {}): SlashCommand => ({ name, aliases, description, category, ...extra });

export const SLASH_COMMANDS: readonly SlashCommand[] = [
  command('new', [], 'Create a new document', 'document', { shortcut: 'Cmd+N' }),
  command('template', ['new-from-template'], 'New document from a Document Template', 'document'),
  command('savetemplate', ['save-template'], 'Save this document as a Document Template', 'document'),
  command('open', ['o'], 'Open a document by name', 'document', { argument: { name: 'name', required: false, description: 'Document name (fuzzy match)' }, shortcut: 'Cmd+O' }),
  command('save', ['s'], 'Save current document', 'document', { shortcut: 'Cmd+S' }),
  command('export', [], 'Export document to another format', 'document', { argument: { name: 'format', required: false, description: 'Export format (pdf, md, html)' } }),
  command('search', ['find', 'f'], 'Semantic search across all documents', 'search', { argument: { name: 'query', required: true, description: 'Search query' }, shortcut: 'Cmd+Shift+F' }),
  command('findhere', ['fh'], 'Find text in current document', 'search', { argument: { name: 'text', required: true, description: 'Text to find' }, shortcut: 'Cmd+F' }),
  command('settings', ['prefs', 'preferences'], 'Open settings', 'settings', { shortcut: 'Cmd+,' }),
  command('feedback', ['bug', 'support'], 'Report a problem or suggest an idea', 'settings'),
  command('goto', ['g', 'line'], 'Go to a specific line', 'navigation', { argument: { name: 'line', required: true, description: 'Line number' }, shortcut: 'Cmd+G' }),
];

/** The command of a name or alias among `commands`. */
export function findCommand(name: string, commands: readonly SlashCommand[]): SlashCommand | undefined {
  const wanted = name.toLowerCase();
  return commands.find((candidate) => candidate.name === wanted || candidate.aliases.includes(wanted));
}

export const shownShortcut = (shortcut: string): string => formatShortcut(shortcut, isMacPlatform());

export interface OstrelItem {
  readonly id: string;
  readonly name: string;
  readonly description: string;
  readonly icon?: string;
}

export type PaletteItem = { readonly kind: 'command'; readonly command: SlashCommand } | { readonly kind: 'ostrel'; readonly category: 'recent' | 'ostrels'; readonly ostrel: OstrelItem };

export const CATEGORY_TITLES: Readonly<Record<string, string>> = {
  recent: 'Recent',
  ostrels: 'Ostrels',
  document: 'Document',
  search: 'Search',
  workflow: 'Workflows',
  navigation: 'Navigation',
  settings: 'Settings',
};

const CATEGORY_ORDER = ['recent', 'ostrels', 'document', 'search', 'workflow', 'navigation', 'settings'];

export const itemCategory = (item: PaletteItem): string => (item.kind === 'ostrel' ? item.category : item.command.category);

/** The palette's items for a prefix, grouped in the palette's order. */
export function paletteItems(prefix: string, commands: readonly SlashCommand[], recent: readonly OstrelItem[], ostrels: readonly OstrelItem[]): PaletteItem[] {
  const wanted = prefix.toLowerCase();
  const has = (text: string) => text.toLowerCase().includes(wanted);
  const recentIds = new Set(recent.map((item) => item.id));
  const items: PaletteItem[] = [
    ...recent.map((ostrel) => ({ kind: 'ostrel', category: 'recent', ostrel }) as const),
    ...ostrels.filter((ostrel) => !recentIds.has(ostrel.id)).map((ostrel) => ({ kind: 'ostrel', category: 'ostrels', ostrel }) as const),
    ...commands.map((entry) => ({ kind: 'command', command: entry }) as const),
  ];
  const kept = items.filter((item) =>
    item.kind === 'ostrel' ? has(item.ostrel.name) || has(item.ostrel.description) || has(item.ostrel.id) : has(item.command.name) || item.command.aliases.some(has) || has(item.command.description),
  );
  return kept.sort((a, b) => CATEGORY_ORDER.indexOf(itemCategory(a)) - CATEGORY_ORDER.indexOf(itemCategory(b)));
}
