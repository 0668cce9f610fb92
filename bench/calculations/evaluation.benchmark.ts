// Calculations after one edit: building the model and evaluating it, for documents of 500 and 5,000
// definitions shaped as a long chain ($a1 = $a0 + 1 …) and as a wide fan-out (one base, every other
// definition reading it), each edit timed as a full evaluation beside the incremental one the editor
// does. Run with `cd web && npm run bench:markers`. Nothing is asserted: the numbers are read side by side.

import { bench, describe } from 'vitest';
import { evaluateModel } from '../../web/src/calculations/evaluateModel';
import { buildModel } from '../../web/src/calculations/model';

type Shape = 'chain' | 'fan-out';

function documentLines(shape: Shape, count: number): string[] {
  const lines = ['# Figures', '', '$a0 = 100'];
  for (let index = 1; index < count; index += 1) {
    lines.push(shape === 'chain' ? `$a${index} = $a${index - 1} + 1` : `$a${index} = $a0 * ${index} // item ${index}`);
    if (index % 50 === 0) lines.push('', `Subtotal ${index}:`, `$ $a${index} * 2`, '');
  }
  return lines;
}

for (const count of [500, 5_000]) {
  for (const shape of ['chain', 'fan-out'] as const) {
    const before = documentLines(shape, count);
    const previous = evaluateModel(buildModel(before));
    // The edit a keystroke makes: the base value for the chain's whole length or every dependent,
    // and a definition at the end, which nothing reads.
    const edits: [string, string[]][] = [
      ['base value edited', before.map((line, index) => (index === 2 ? '$a0 = 101' : line))],
      ['last definition edited', [...before.slice(0, -1), `$a${count - 1} = 7`]],
    ];
    for (const [edit, after] of edits) {
      describe(`${count} definitions, ${shape}, ${edit}`, () => {
        bench('full: model and evaluation', () => {
          evaluateModel(buildModel(after));
        });
        bench('incremental: model from the previous one, evaluation from the previous result', () => {
          evaluateModel(buildModel(after, previous.model), previous);
        });
      });
    }
  }
}
