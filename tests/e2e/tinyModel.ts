// The local engine in browser tests: the tiny random-weight model the build makes
// (build/test-models/tiny-llama.gguf), installed with its metadata file in a back end's models
// folder, as a download would leave it. The back end starts the build's llama-server beside it.
// Its random words almost always run to the token limit, so an answer of it is a cut one; its
// twin (tiny-llama-ending.gguf) answers every prompt with TINY_ENDING_ANSWER and ends.
import { copyFileSync, existsSync, mkdirSync, statSync, writeFileSync } from 'node:fs';
import path from 'node:path';

import { resolveBinary, type BackendFolders } from './backend';

export interface TinyModelInstall {
  readonly id: string;
  readonly role: 'chat' | 'embedding';
  /** The context length the metadata file gives (the file's own header says 8192 as well). */
  readonly contextLength?: number;
  /** Installs the twin that ends its answers, for a test that needs a whole answer. */
  readonly endsAnswers?: boolean;
}

/** What the twin that ends its answers says to every prompt. */
export const TINY_ENDING_ANSWER = 'The text reads well.';

/** The tiny model's GGUF file (or its twin's) in the build folder of the binary under test. */
export function tinyModelGguf(endsAnswers = false): string {
  const name = endsAnswers ? 'tiny-llama-ending.gguf' : 'tiny-llama.gguf';
  const gguf = path.join(path.dirname(resolveBinary()), 'test-models', name);
  if (!existsSync(gguf)) throw new Error(`The tiny test model was not found at ${gguf}; build the test support first.`);
  return gguf;
}

/** Copies the tiny model to `<data>/models/<id>/F16.gguf` and writes `F16.json` beside it. */
export function installTinyModel(folders: BackendFolders, install: TinyModelInstall): string {
  const folder = path.join(folders.dataDir, 'models', install.id);
  mkdirSync(folder, { recursive: true });
  const gguf = path.join(folder, 'F16.gguf');
  copyFileSync(tinyModelGguf(install.endsAnswers), gguf);
  const metadata = {
    id: install.id,
    display_name: `Tiny ${install.id}`,
    role: install.role,
    quant: 'F16',
    size_bytes: statSync(gguf).size,
    context_length: install.contextLength ?? 8192,
    param_billions: 0.002,
    supports_tools: false,
    supports_thinking: false,
    sha256: '',
    source_url: '',
    license: 'MIT',
    downloaded_at: '2026-01-01T00:00:00Z',
  };
  writeFileSync(path.join(folder, 'F16.json'), JSON.stringify(metadata, null, 2));
  return gguf;
}
