// The tokens the palette offers for the template, in groups; the first group lists the recipe's
// own variables.

export interface PaletteToken {
  readonly insert: string;
  readonly label?: string;
  readonly description: string;
}

export interface PaletteGroup {
  readonly title: string;
  readonly tokens: readonly PaletteToken[];
}

const FIXED_GROUPS: readonly PaletteGroup[] = [
  { title: 'Content', tokens: [{ insert: '{{content}}', description: 'The text being operated on' }] },
  {
    title: 'Document',
    tokens: [
      { insert: '{{document.title}}', description: 'Document title' },
      { insert: '{{document.word_count}}', description: 'Word count' },
      { insert: '{{document.tags}}', description: 'Document tags' },
      { insert: '{{document.id}}', description: 'Document id' },
    ],
  },
  {
    title: 'Chat',
    tokens: [
      { insert: '{{chat.last_message}}', description: 'Most recent chat message' },
      { insert: '{{chat.history}}', description: 'Full chat transcript' },
      { insert: '{{chat.message_count}}', description: 'Number of messages' },
    ],
  },
  {
    title: 'Meta',
    tokens: [
      { insert: '{{meta.now_date}}', description: "Today's date" },
      { insert: '{{meta.language}}', description: 'UI language' },
      { insert: '{{meta.model}}', description: 'Active model' },
      { insert: '{{meta.app_version}}', description: 'App version' },
    ],
  },
  {
    title: 'Helpers',
    tokens: [
      { insert: '{{lower x}}', description: 'Lowercase a value' },
      { insert: '{{upper x}}', description: 'Uppercase a value' },
      { insert: '{{truncate x 100}}', description: 'Truncate to N characters' },
      { insert: '{{default x "—"}}', description: 'Fallback when empty' },
    ],
  },
  {
    title: 'Control',
    tokens: [
      { insert: '{{#if x}}\n\n{{/if}}', label: '{{#if}}', description: 'Conditional block' },
      { insert: '{{#each x}}\n\n{{/each}}', label: '{{#each}}', description: 'Loop block' },
    ],
  },
  { title: 'Chain', tokens: [{ insert: '{{chain "a" "b"}}', description: 'Compose other Ostrels by id' }] },
];

export function paletteGroups(variableNames: readonly string[]): PaletteGroup[] {
  const names = variableNames.map((name) => name.trim()).filter((name) => name !== '');
  if (names.length === 0) return [...FIXED_GROUPS];
  const own: PaletteGroup = { title: 'Your variables', tokens: names.map((name) => ({ insert: `{{variables.${name}}}`, description: `Your "${name}" variable` })) };
  return [own, ...FIXED_GROUPS];
}
