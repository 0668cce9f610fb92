// The result contracts: the text appended to a template so that the model answers in the shape the
// result parser expects, and the form of it the template generator is told about.

import type { OutputType } from '../../ostrelResults/api';

const TARGET_EXAMPLE = '{ "type": "pattern", "text": "exact quote from document" }';

const contract = (instruction: string, example: string): string => `\n\n${instruction}\n${example}\n`;

const CONTRACTS: Partial<Record<OutputType, string>> = {
  traffic_light: contract(
    'Respond ONLY with valid JSON (no markdown, no preamble):',
    [
      '{',
      '  "overall_status": "green|yellow|red",',
      '  "summary": "one sentence overall assessment",',
      '  "assessments": [',
      '    {',
      '      "status": "red",',
      `      "target": ${TARGET_EXAMPLE},`,
      '      "reason": "why this is concerning",',
      '      "category": "liability",',
      '      "severity": 0.8',
      '    }',
      '  ]',
      '}',
    ].join('\n'),
  ),
  annotations: contract(
    'Respond ONLY with valid JSON — an array of annotations:',
    ['[', '  {', `    "target": ${TARGET_EXAMPLE},`, '    "type": "note",', '    "note": "your note about this fragment"', '  }', ']'].join('\n'),
  ),
  json: contract('Respond ONLY with valid JSON (no markdown, no preamble) matching this shape:', ['{', '  "result": ""', '}'].join('\n')),
};

const LIST_CONTRACT = 'Return ONLY a JSON array of strings (no markdown, no preamble), e.g. ["first item", "second item"].';

/** The contract "+ Result template" inserts; null for output types that have none to insert. */
export const resultContract = (type: OutputType): string | null => CONTRACTS[type] ?? null;

/** The contract sent to the template generator: trimmed; the list's own line; empty for the rest. */
export function generatorContract(type: OutputType): string {
  if (type === 'list') return LIST_CONTRACT;
  return (CONTRACTS[type] ?? '').trim();
}

export const GENERATOR_CONTEXT_TOKENS: readonly string[] = ['content', 'document.title', 'document.word_count', 'document.tags', 'meta.now_date', 'meta.language'];
