// Drafting a recipe's template with the model from a short description.

import { ostrels } from '../../ipc/api';
import { cloudAuth, currentMode } from '../models/modelRequest';
import type { VariableDefinition } from '../catalogue';
import type { OutputType } from '../../ostrelResults/api';
import { GENERATOR_CONTEXT_TOKENS, generatorContract } from './resultContracts';

export interface TemplateDraftInput {
  readonly description: string;
  readonly outputType: OutputType;
  readonly variables: Readonly<Record<string, VariableDefinition>> | undefined;
}

/** The drafted template, trimmed; the back end's refusal is rethrown. */
export async function generateTemplate(input: TemplateDraftInput): Promise<string> {
  const answer = await ostrels.generateTemplate({
    provider: currentMode() === 'cloud' ? 'Cloud' : 'Local',
    description: input.description.trim(),
    outputType: input.outputType,
    outputContract: generatorContract(input.outputType),
    variables: Object.entries(input.variables ?? {}).map(([name, definition]) => ({ name, var_type: definition.type })),
    contextTokens: [...GENERATOR_CONTEXT_TOKENS],
    ...cloudAuth(),
  });
  return typeof answer === 'string' ? answer.trim() : '';
}
