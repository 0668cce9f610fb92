import { describe, expect, it } from 'vitest';
import { readCatalogue } from '../../stores/modelsRecords';
import { readRunningModelTools, toolsNoteModel } from './ToolsNote';

const { models: catalogue } = readCatalogue({
  models: [
    { id: 'plain', display_name: 'Plain 3B', role: 'chat', supports_tools: false, quants: [] },
    { id: 'agent', display_name: 'Agent 8B', role: 'chat', supports_tools: true, quants: [] },
    { id: 'unsaid', display_name: 'Unsaid 1B', role: 'chat', quants: [] },
  ],
});

const running = (capabilities: unknown, name = 'Running 7B') => readRunningModelTools({ health: 'ready', capabilities, current_model: { display_name: name } });
const idle = readRunningModelTools({ health: 'stopped', capabilities: null, current_model: null });

describe('the tools note', () => {
  it.each([
    ['the running model cannot use tools', running({ supports_tools: false }), 'agent', 'Running 7B'],
    ['the running model can, whatever the catalogue says of the chosen one', running({ supports_tools: true }), 'plain', undefined],
    ['no model runs and the chosen one cannot', idle, 'plain', 'Plain 3B'],
    ['no model runs and the chosen one can', idle, 'agent', undefined],
    ['no model runs and the catalogue says nothing', idle, 'unsaid', undefined],
    ['no model runs and the chosen one is not in the catalogue', idle, 'hub-model', undefined],
    ['no model runs and none is chosen', idle, null, undefined],
  ])('when %s: %s', (_case, status, chosen, expected) => {
    expect(toolsNoteModel(status, chosen, catalogue)).toBe(expected);
  });

  it('names "This model" when the running model has no display name', () => {
    expect(toolsNoteModel(readRunningModelTools({ capabilities: { supports_tools: false }, current_model: null }), null, catalogue)).toBeNull();
  });
});
