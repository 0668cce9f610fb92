// The pairing of the selected file: a Markdown copy knows its source (from its `sourceFile` key), a
// previewable source knows its converted copy. The selection can change while an answer is on its
// way; only the answer for the newest selection is kept.

import { create } from 'zustand';
import { isPreviewableFile } from '../files/fileKinds';
import { sourceOfCopy } from './convertFlow';
import { nullable, readAnswer, shaped } from '../ipc/answerReader';

export interface Pairing {
  /** The selected path this pairing describes. */
  readonly path: string | null;
  /** For a Markdown copy: its source file. */
  readonly source: string | null;
  /** For a previewable source: its converted copy. */
  readonly converted: string | null;
}

export interface PairingServices {
  readonly parseFile: (path: string) => Promise<unknown>;
  readonly findConvertedMarkdown: (sourcePath: string) => Promise<string | null>;
}

interface PairingState extends Pairing {
  /** Looks the pairing of `path` up; resolves when its answer is in (or dropped). */
  select(path: string | null, services: PairingServices): Promise<void>;
}

const isMarkdownPath = (path: string) => /\.(md|markdown)$/i.test(path);

export function createPairingStore() {
  let request = 0;
  return create<PairingState>()((set) => ({
    path: null,
    source: null,
    converted: null,
    select: async (path, services) => {
      request += 1;
      const mine = request;
      set({ path, source: null, converted: null });
      if (path === null || path.includes('://')) return;
      let pairing: Pairing = { path, source: null, converted: null };
      if (isMarkdownPath(path)) {
        try {
          const parsed = readAnswer('parse_document_file', await services.parseFile(path), nullable(shaped<{ frontmatter?: unknown }>()));
          pairing = { ...pairing, source: sourceOfCopy(path, parsed?.frontmatter) };
        } catch (error) {
          console.warn('Failed to parse markdown frontmatter:', error);
        }
      } else if (isPreviewableFile(path)) {
        try {
          pairing = { ...pairing, converted: await services.findConvertedMarkdown(path) };
        } catch (error) {
          console.warn('Failed to find converted markdown:', error);
        }
      }
      if (mine === request) set(pairing);
    },
  }));
}

export const usePairingStore = createPairingStore();
