// Takes paths and file names out of an error message before it becomes the About line of a
// problem report, so that a report never carries the user's folder or document names.

import { DOCUMENT_FORMAT_EXTENSIONS } from '../files/fileKinds';
import { IMPORT_FORMATS } from '../files/importFormats';
import { SUPPORT_LIMITS } from './supportLimits';

const ROOTS = 'Users|home|Volumes|private|tmp|var|opt|mnt|media|Applications|Library|etc|root|srv';
// The names of the files the program opens, by the formats' tables, and of the other files a
// message may name: tables, spreadsheets, slides, settings, models and archives.
const OTHER_FILE_EXTENSIONS = ['csv', 'xls', 'xlsx', 'ppt', 'pptx', 'json', 'yaml', 'yml', 'gguf', 'zip'];
const FILE_EXTENSIONS = [...DOCUMENT_FORMAT_EXTENSIONS, ...IMPORT_FORMATS.map((format) => format.extension), ...OTHER_FILE_EXTENSIONS].join('|');

const QUOTED_ABSOLUTE = /(["'])(?:file:|\\\\|[A-Za-z]:[\\/]|\/)[^"'\n]*\1/g;
// Where an unquoted path starts: a file URL, a network path, a drive path, or a root folder.
const PATH_START = new RegExp(`(?:file:\\/*|\\\\\\\\|[A-Za-z]:[\\\\/]|\\/(?:${ROOTS})(?=[\\\\/\\s.,;:!?]|$))`, 'g');
const STARTS_PATH = new RegExp(`^(?:file:|\\\\\\\\|[A-Za-z]:[\\\\/]|\\/(?:${ROOTS})(?:[\\\\/]|$))`);
const TRAILING_PUNCTUATION = /[.,;:!?]+$/;
const QUOTED_FILE = new RegExp(`(["'])[^"'\\n]*\\.(?:${FILE_EXTENSIONS})\\1`, 'gi');
const BARE_FILE = new RegExp(`[^\\s"'\`()\\[\\]{}<>\\/\\\\]+\\.(?:${FILE_EXTENSIONS})(?![\\w])`, 'gi');

export function redactPaths(message: string): string {
  let text = message.replace(QUOTED_ABSOLUTE, (_match, quote: string) => `${quote}<path>${quote}`);
  let out = '';
  let position = 0;
  PATH_START.lastIndex = 0;
  for (let found = PATH_START.exec(text); found !== null; found = PATH_START.exec(text)) {
    // A start inside a word (e.g. "a/tmp") is not a path of its own.
    if (found.index > 0 && !/[\s("'=]/.test(text[found.index - 1]!)) continue;
    let end = wordEnd(text, found.index);
    // Folder names may hold blanks: go on while the next word is again a piece of a path.
    for (;;) {
      const gap = /^[ \t]+/.exec(text.slice(end));
      if (gap === null) break;
      const nextStart = end + gap[0].length;
      const nextWord = text.slice(nextStart, wordEnd(text, nextStart));
      if (nextWord === '' || !/[\\/]/.test(nextWord) || STARTS_PATH.test(nextWord)) break;
      end = nextStart + nextWord.length;
    }
    const matched = text.slice(found.index, end);
    const punctuation = TRAILING_PUNCTUATION.exec(matched)?.[0] ?? '';
    out += `${text.slice(position, found.index)}<path>${punctuation}`;
    position = end;
    PATH_START.lastIndex = end;
  }
  text = out + text.slice(position);
  return limitSummary(text);
}

export function redactFileNames(message: string): string {
  return message.replace(QUOTED_FILE, (_match, quote: string) => `${quote}<file>${quote}`).replace(BARE_FILE, '<file>');
}

/** Both redactions, paths first. */
export function redactMessage(message: string): string {
  return redactFileNames(redactPaths(message));
}

function wordEnd(text: string, from: number): number {
  const rest = /^[^\s"']*/.exec(text.slice(from));
  return from + (rest?.[0].length ?? 0);
}

function limitSummary(text: string): string {
  const squeezed = text.replace(/\s{2,}/g, ' ').trim();
  if (squeezed.length <= SUPPORT_LIMITS.maxContextChars) return squeezed;
  return `${squeezed.slice(0, SUPPORT_LIMITS.maxContextChars - 1).trimEnd()}…`;
}
