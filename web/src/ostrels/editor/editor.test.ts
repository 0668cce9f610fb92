import { describe, expect, it } from 'vitest';
import { PICKER_ICONS } from '../../icons/iconKeywords';
import { parseMaxVisible } from '../../settings/ostrels/maxVisible';
import { pickerIconFor, pickerKey } from './iconPickerModel';
import { generatorContract, resultContract } from './resultContracts';
import { paletteGroups } from './tokenPalette';
import { addRow, changeType, isInvalidName, mapFromRows, rowsFromMap, withOptions, type VariableRow } from './variableRows';
import { maxTokensValue, parseTags, recipeOf, workingCopyOf } from './workingCopy';

describe('the icon picker keys', () => {
  // 20 cells: rows 1–9, 10–18 and 19–20.
  it.each([
    ['ArrowDown', 0, 20, 1],
    ['ArrowDown', 0, 0, 0],
    ['ArrowDown', 3, 20, 12],
    ['ArrowDown', 12, 20, 20], // into the short last row: at most the last cell
    ['ArrowDown', 19, 20, 19], // the last row stays
    ['ArrowDown', 15, 15, 15], // one short row after a full one ends at 15: row 2 is the last
    ['ArrowUp', 12, 20, 3],
    ['ArrowUp', 5, 20, 0], // the first grid row goes to "Default"
    ['ArrowUp', 0, 20, 0],
    ['ArrowRight', 20, 20, 20],
    ['ArrowRight', 0, 20, 1],
    ['ArrowLeft', 0, 20, 0],
    ['ArrowLeft', 1, 20, 0],
    ['Home', 14, 20, 0],
    ['End', 2, 20, 20],
  ])('%s from %i with %i cells goes to %i', (key, active, count, position) => {
    expect(pickerKey(key, active, count)).toEqual({ kind: 'move', position });
  });

  it('chooses on Enter, closes on Tab, leaves Escape to the panel and ignores other keys', () => {
    expect(pickerKey('Enter', 4, 20)).toEqual({ kind: 'choose' });
    expect(pickerKey('Tab', 4, 20)).toEqual({ kind: 'close' });
    expect(pickerKey('Escape', 4, 20)).toEqual({ kind: 'escape' });
    expect(pickerKey('a', 4, 20)).toBeNull();
  });

  it.each([
    ['scale', 'scale'],
    [' Scale ', 'scale'],
    ['risk', 'scale'], // an alias of the icon set draws the same picture
    ['warning', 'alert-triangle'],
    ['change-tone', 'sliders-horizontal'], // a recipe alias
    ['no-such-icon', null],
    ['', null],
    [null, null],
  ])('the stored icon %j stands for %j', (value, icon) => {
    expect(pickerIconFor(value)).toBe(icon);
  });

  it('has the grid in the picker order', () => {
    expect(PICKER_ICONS[0]).toBe('summarize');
    expect(PICKER_ICONS.at(-1)).toBe('sigma');
  });
});

const rows = (...names: string[]): VariableRow[] => names.map((name, key) => ({ key, name, definition: { type: 'text', default: name } }));

describe('the variables map', () => {
  it('drops blank names and keeps the last row of a repeated name', () => {
    expect(mapFromRows(rows('tone', ' ', 'tone ', 'length'))).toEqual({ tone: { type: 'text', default: 'tone ' }, length: { type: 'text', default: 'length' } });
    const list = rows('a', 'a ', '', 'b');
    expect(list.map((row) => isInvalidName(list, row))).toEqual([true, true, true, false]);
  });

  it('names a new variable with the first free name', () => {
    let list: VariableRow[] = [];
    for (let index = 0; index < 3; index++) list = addRow(list);
    expect(list.map((row) => row.name)).toEqual(['variable', 'variable_2', 'variable_3']);
    expect(addRow(rows('variable', 'variable_3')).at(-1)?.name).toBe('variable_2');
  });

  it('gives a changed type its default definition and keeps label and description', () => {
    const text = { type: 'text', default: 'x', placeholder: 'p', label: 'Tone', description: 'How it sounds' } as const;
    expect(changeType(text, 'select')).toEqual({ type: 'select', options: ['option'], label: 'Tone', description: 'How it sounds' });
    expect(changeType(text, 'slider')).toEqual({ type: 'slider', min: 0, max: 1, step: 0.1, label: 'Tone', description: 'How it sounds' });
    expect(changeType({ type: 'select', options: ['a'] }, 'checkbox')).toEqual({ type: 'checkbox', default: false });
  });

  it.each([
    ['a, b', 'b', { options: ['a', 'b'], default: 'b' }],
    ['a, c', 'b', { options: ['a', 'c'] }], // the default is no longer an option
    [' , ,', 'b', { options: [''] }],
    ['x,,y ', undefined, { options: ['x', 'y'] }],
  ])('options %j with default %j', (text, defaultValue, expected) => {
    const definition = { type: 'select' as const, options: ['a', 'b'], ...(defaultValue === undefined ? {} : { default: defaultValue }) };
    expect(withOptions(definition, text)).toEqual({ type: 'select', ...expected });
  });

  it('survives the round trip through rows', () => {
    const map = { tone: { type: 'select', options: ['formal', 'casual'], default: 'formal' }, strict: { type: 'checkbox', default: true } } as const;
    expect(mapFromRows(rowsFromMap(map))).toEqual(map);
  });
});

describe('the working copy', () => {
  it('keeps the tags as text and saves them split and trimmed', () => {
    const copy = workingCopyOf({ id: 'a', name: 'A', output: { type: 'text' }, template: '{{content}}', meta: { tags: ['x', 'y'] } });
    expect(copy.tagsText).toBe('x, y');
    expect(recipeOf({ ...copy, tagsText: ' one,, two ,' }).meta?.tags).toEqual(['one', 'two']);
    expect(parseTags('')).toEqual([]);
  });

  it.each([
    ['', undefined],
    ['0', 1],
    ['250.4', 250],
    ['1000000', 100000],
    ['abc', undefined],
  ])('max tokens %j is %j', (text, value) => {
    expect(maxTokensValue(text)).toBe(value);
  });
});

describe('"Max visible"', () => {
  it.each([
    ['', null],
    ['  ', null],
    ['abc', null],
    ['0', 1],
    ['-4', 1],
    ['3.9', 3],
    ['6', 6],
  ])('%j stores %j', (text, value) => {
    expect(parseMaxVisible(text)).toBe(value);
  });
});

describe('contracts and tokens', () => {
  it('offers a result contract only for the JSON shapes', () => {
    expect(resultContract('text')).toBeNull();
    expect(resultContract('list')).toBeNull();
    expect(resultContract('playbook_verdicts')).toBeNull();
    const traffic = resultContract('traffic_light') ?? '';
    expect(traffic.startsWith('\n\nRespond ONLY with valid JSON (no markdown, no preamble):\n{\n  "overall_status"')).toBe(true);
    expect(traffic).toContain('      "target": { "type": "pattern", "text": "exact quote from document" },\n');
    expect(traffic.endsWith('}\n')).toBe(true);
    expect(JSON.parse(traffic.slice(traffic.indexOf('{')))).toMatchObject({ assessments: [{ severity: 0.8 }] });
    expect(JSON.parse((resultContract('annotations') ?? '').split(':\n')[1] ?? '')).toEqual([
      { target: { type: 'pattern', text: 'exact quote from document' }, type: 'note', note: 'your note about this fragment' },
    ]);
    expect(generatorContract('json')).toBe('Respond ONLY with valid JSON (no markdown, no preamble) matching this shape:\n{\n  "result": ""\n}');
    expect(generatorContract('list')).toBe('Return ONLY a JSON array of strings (no markdown, no preamble), e.g. ["first item", "second item"].');
    expect(generatorContract('text')).toBe('');
  });

  it('lists the recipe variables first, only those with a name', () => {
    expect(paletteGroups([' ', '']).map((group) => group.title)).toEqual(['Content', 'Document', 'Chat', 'Meta', 'Helpers', 'Control', 'Chain']);
    const [own] = paletteGroups(['tone', ' ']);
    expect(own).toEqual({ title: 'Your variables', tokens: [{ insert: '{{variables.tone}}', description: 'Your "tone" variable' }] });
  });
});
