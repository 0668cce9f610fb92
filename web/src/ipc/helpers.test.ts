import { describe, expect, it } from 'vitest';
import { tokenizerSample, TOKENIZER_SAMPLE_UNITS } from './tokenizerSample';
import { isIdleUnloadOption, recommendLocalContextWindow } from './localEngine';
import { bytesFromJson } from './bytes';

describe('tokenizerSample', () => {
  it('keeps a text of exactly the limit whole', () => {
    const text = 'a'.repeat(TOKENIZER_SAMPLE_UNITS);
    expect(tokenizerSample(text)).toBe(text);
  });

  it('never splits a surrogate pair at the cut', () => {
    const text = 'a'.repeat(TOKENIZER_SAMPLE_UNITS - 1) + '😀' + 'tail';
    const sample = tokenizerSample(text);
    expect(sample).toHaveLength(TOKENIZER_SAMPLE_UNITS - 1);
    expect(sample.endsWith('a')).toBe(true);
  });

  it('cuts a long plain text at the limit', () => {
    expect(tokenizerSample('b'.repeat(TOKENIZER_SAMPLE_UNITS + 10))).toHaveLength(TOKENIZER_SAMPLE_UNITS);
  });
});

describe('recommendLocalContextWindow', () => {
  it.each([
    [{ param_billions: 72, context_length: 32_768 }, { ctx: 32_768, label: '32K', clamped: true }],
    [{}, { ctx: 16_384, label: '16K', clamped: false }],
    [{ param_billions: 40, context_length: 0 }, { ctx: 32_768, label: '32K', clamped: false }],
    [{ param_billions: 7, context_length: 2_048 }, { ctx: 4_096, label: '4K', clamped: true }],
    [{ param_billions: 80 }, { ctx: 49_152, label: '48K', clamped: false }],
  ])('%j gives %j', (model, expected) => {
    expect(recommendLocalContextWindow(model)).toEqual({ ...expected, recommendedTarget: expected.ctx });
  });

  it('gives nothing without a model', () => {
    expect(recommendLocalContextWindow(null)).toBeNull();
  });

  it('knows the idle-unload options exactly', () => {
    expect([0, 5, 15, 30, 60].every(isIdleUnloadOption)).toBe(true);
    expect([1, 30.5, '30', null].some(isIdleUnloadOption)).toBe(false);
  });
});

describe('bytesFromJson', () => {
  it.each([[[256]], [[-1]], [[1.5]], [['1']], ['abc']])('refuses %j', (value) => {
    expect(() => bytesFromJson(value)).toThrow();
  });
});
