import { describe, expect, it } from 'vitest';
import { evaluateModel } from './evaluateModel';
import { lineResult } from './format';
import { buildModelFromText } from './model';

/** The chip text of every line of a document, "" for a line without one. */
function chips(text: string): string[] {
  const result = evaluateModel(buildModelFromText(text));
  return text.split('\n').map((_, index) => {
    const shown = lineResult(result.entries.get(index + 1));
    return shown === null ? '' : shown.text;
  });
}

describe('evaluation rules', () => {
  it.each([
    ['a cycle and what depends on it', '$a = $b + 1\n$b = $a\n$c = $a * 2', ['#cycle', '#cycle', '#ref']],
    ['a name defined on itself', '$a = $a + 1', ['#cycle']],
    ['a duplicate: references use the first', '$x = 1\n$x = 2\n$ $x', ['1', '#duplicate', '1']],
    ['division and remainder by zero', '$ 10 / 0\n$ 10 % 0', ['#div/0', '#div/0']],
    ['an error passed up as a reference error', '$a = 1 / 0\n$b = $a + 1\n$ $b', ['#div/0', '#ref', '#ref']],
    ['an undefined name', '$b = $a + 1\n$ $nothing', ['#unresolved', '#unresolved']],
    ['a definition after its use', '$ $later * 2\n$later = 21', ['42', '21']],
    ['percent added and taken', '$net = 100 + 20%\n$d = 200 - 25%\n$r = 5% + 2%\n$ 200 * 10%', ['120', '150', '7%', '20']],
    ['a negated percentage', '$ -5%\n$ 50 - -10%', ['-5%', '55']],
    ['thousands and decimal comma', '$ 1 250,5 + 1\n$ 1\u00a0000\u202f000 + 1_000\n$ 1 2500', ['1,251.5', '1,001,000', '']],
    ['a comma in a call is a decimal comma unless spaced', '$ min(1,2)\n$ min(1, 2)\n$ max(1;2)\n$ round(2,345; 2)', ['1.2', '1', '2', '2.35']],
    ['one kind of separator per call', '$x = min(1; 2, 3)', ['#syntax']],
    ['rounding', '$ round(1.25; 1)\n$ round(-2.5)\n$ round(1; 13)\n$ round(1.5; 1; 2)', ['1.3', '-2', '#error', '#error']],
    ['match', '$ match(2; 1; 10; 2; 20; 0)\n$ match(3; 1; 10)\n$ match(3; 1; 10; 99)\n$ match(1)', ['20', '#error', '99', '#error']],
    ['if takes only the chosen branch', '$ if(1 > 2; 1 / 0; 7)\n$ if(1; 2)', ['7', '#error']],
    ['min, max and clamp', '$ min(3; 1; 2)\n$ max(3; 1; 2)\n$ clamp(15; 0; 10)\n$ min()\n$ clamp(1; 2)', ['1', '3', '10', '#error', '#error']],
    ['comparison and power', '$ 3 > 2\n$ 2^3^2\n$ -2^2\n$ 2 = 2\n$ 1 != 1', ['true', '512', '4', 'true', 'false']],
    ['logic short-circuits', '$ 0 && 1 / 0\n$ 1 || $missing\n$ !0', ['false', 'true', 'true']],
    ['remainder after a spaced number, percent when written on it', '$ 10 % 3\n$ 10%\n$ -7 % 3', ['1', '10%', '-1']],
    ['a spaced percent sign after a name is a percentage', '$p = 5\n$ $p %\n$ $p % 2', ['5', '5%', '1']],
    ['a boolean and a percentage as numbers', '$ true + 1\n$ 50% * 4', ['2', '2']],
    ['unknown functions and unsupported syntax', '$ foo(1)\n$x = 1 ? 2 : 3\n$y = [1]\n$z = "a"', ['#error', '#error', '#error', '#error']],
    ['a result that is not finite', '$ 10^400', ['#error']],
    ['a parse error in a definition', '$x = 1 +* 2\n$y = $x', ['#syntax', '#ref']],
    ['lines still being typed show nothing and define nothing', '$ 2 +\n$price =\n$ $price\n$', ['', '', '#unresolved', '']],
    ['prose is no calculation', '$5 for coffee\n$price is high', ['', '']],
    ['comments are not part of the expression', '$a = 2 // two\n$ $a * 3 // "quoted // not a comment"', ['2', '6']],
    ['front matter and code fences are not calculations', '---\n$x = 5\n---\n```\n$y = 1\n```\n$ $x', ['', '', '', '', '', '', '#unresolved']],
    ['an unclosed front matter runs to the end', '---\n$x = 5', ['', '']],
    ['negative zero shown as 0', '$ -0\n$ 0 * -1', ['0', '0']],
    ['at most six fraction digits', '$ 1 / 3', ['0.333333']],
  ])('%s', (_name, text, expected) => {
    expect(chips(text)).toEqual(expected);
  });

  it('gives the kinds and details of errors', () => {
    const result = evaluateModel(buildModelFromText('$a = $b + 1\n$b = $a\n$c = $a\n$d = $none\n$d = 2'));
    const error = (line: number) => result.entries.get(line)!.error!;
    expect([error(1).kind, error(3).kind, error(3).detail, error(4).kind, error(4).detail, error(5).message]).toEqual([
      'cycle', 'dependency', '$a', 'unresolved', '$none', 'duplicate: $d',
    ]);
    expect([...result.cycleNames].sort()).toEqual(['$a', '$b']);
    expect(result.scope.size).toBe(0);
  });

  it('keeps a mermaid fence as reference-only with its body lines', () => {
    const model = buildModelFromText('$x = 1\n```mermaid\npie\n  "A" : $x\n```\n~~~\n$y = 2');
    expect(model.excluded).toEqual([
      { fromLine: 2, toLine: 5, referenceOnly: true, bodyFromLine: 3, bodyToLine: 4 },
      { fromLine: 6, toLine: 7, referenceOnly: false },
    ]);
    expect([...model.definitions.keys()]).toEqual(['$x']);
  });

  it('records the comment start and the references of a line', () => {
    const line = buildModelFromText('$total = round($a * $b; 2) // sum').lines[0]!;
    expect([line.kind, line.name, line.exprSource, line.commentFrom, line.comment, [...line.refs].sort()]).toEqual([
      'definition', '$total', 'round($a * $b; 2)', 27, 'sum', ['$a', '$b'],
    ]);
  });
});
