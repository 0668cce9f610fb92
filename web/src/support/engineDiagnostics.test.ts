import { describe, expect, it } from 'vitest';
import { INITIAL_ENGINE_STATUS, type EngineStatus } from '../stores/engineStatus';
import { engineDiagnostics } from './engineDiagnostics';

const installed = [
  { id: 'qwen-0.5b', display_name: 'Qwen 0.5B', quant: 'Q4_K_M', context_length: 32768 },
  { id: 'other', display_name: 'Other', quant: 'Q8_0', context_length: 4096 },
];
const status = (patch: Partial<EngineStatus>): EngineStatus => ({ ...INITIAL_ENGINE_STATUS, models: installed, ...patch });

describe('engineDiagnostics', () => {
  it.each<[string, Partial<EngineStatus>, object]>([
    ['stopped without a model: the health alone', { health: 'stopped' }, { health: 'stopped' }],
    [
      'ready: the running context wins over the model\'s own',
      { health: 'ready', current_model: { id: 'qwen-0.5b', display_name: 'Qwen 0.5B', context_length: 8192 }, capabilities: { context_length: 8192 } },
      { health: 'ready', model: 'Qwen 0.5B', quant: 'Q4_K_M', context: 8192 },
    ],
    [
      'no running context: the capabilities\' length',
      { health: 'ready', current_model: { id: 'qwen-0.5b', display_name: 'Qwen 0.5B', context_length: 0 }, capabilities: { context_length: 16384 } },
      { health: 'ready', model: 'Qwen 0.5B', quant: 'Q4_K_M', context: 16384 },
    ],
    [
      'no running context at all: the installed model\'s length',
      { health: 'starting', current_model: { id: 'qwen-0.5b', display_name: 'Qwen 0.5B' } },
      { health: 'starting', model: 'Qwen 0.5B', quant: 'Q4_K_M', context: 32768 },
    ],
    [
      'a model missing from the list: no quant, no length of 0',
      { health: 'unhealthy', current_model: { id: 'gone', display_name: 'Gone', context_length: 0 }, last_error: 'failed to load C:\\Users\\jane\\gone.gguf' },
      { health: 'unhealthy', model: 'Gone' },
    ],
    [
      'a blank name is left out',
      { health: 'ready', current_model: { id: 'other', display_name: '  ', context_length: 2048 } },
      { health: 'ready', quant: 'Q8_0', context: 2048 },
    ],
  ])('%s', (_name, patch, expected) => {
    expect(engineDiagnostics(status(patch))).toStrictEqual(expected);
  });

  it('never carries the last error or a model path', () => {
    const text = JSON.stringify(
      engineDiagnostics(status({ health: 'unhealthy', current_model: { id: 'qwen-0.5b', display_name: 'Qwen 0.5B' }, last_error: 'cannot open /home/jane/qwen.gguf' })),
    );
    expect(text).not.toMatch(/jane|gguf|last_error/);
  });
});
