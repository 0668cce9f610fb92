import { describe, expect, it } from 'vitest';
import { handlebarsSpans } from './TemplateField';

describe('the template field', () => {
  it.each([
    ['Hello {{name}}!', [[6, 14]]],
    ['{{{raw}}} and {{a}}{{b}}', [[1, 8], [14, 19], [19, 24]]],
    ['{{ open', []],
    ['{{a {b} c}}', []],
  ])('marks the placeholders of %j', (text, spans) => {
    expect(handlebarsSpans(text).map((span) => [span.from, span.to])).toEqual(spans);
  });
});
