// The chat tools as the back end's catalogue declares them: chatTools.json is held to that
// catalogue by a back-end test (tests/chat_tools/tool_catalogue_test.cpp), so a tool is named,
// placed in its category and labelled in one place.

import chatTools from './chatTools.json';

export type ToolCategory = 'Reading' | 'Writing' | 'Annotation' | 'Orchestration';

interface ChatToolRecord {
  readonly name: string;
  readonly category: ToolCategory;
  readonly label: string;
}

const TOOLS = chatTools as readonly ChatToolRecord[];

/** The tools whose results only inform the model: the page makes no entry of them. */
export const READING_TOOLS: ReadonlySet<string> = new Set(TOOLS.filter((tool) => tool.category === 'Reading').map((tool) => tool.name));

const LABELS: ReadonlyMap<string, string> = new Map(TOOLS.map((tool) => [tool.name, tool.label]));

/** The badge label the catalogue gives the tool `name`; undefined for a name it does not hold. */
export function catalogueLabel(name: string): string | undefined {
  return LABELS.get(name);
}
