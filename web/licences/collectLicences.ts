// Build-time list of the licences the program carries: the icon set first, then every package
// bundled into the page (the production dependencies and theirs; type-only "@types/" packages ship
// nothing and are left out), the fonts compiled into the program for the exports and the system
// fonts the PDF export falls back on, the libraries
// compiled into it, the components shipped beside it (llama-server, sqlite-vec) and the shared
// libraries it is linked with or opens (linkedLibraries.json, checked against the built binaries by
// a test). The texts come from the packages' own licence files and the Debian copyright files. A
// licence that is not permissive stops the build for what is compiled in or shipped; the shared
// libraries come with the system and are listed as they are licensed.

import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { permissiveChoice } from './licencePolicy';

export interface LicenceRow {
  readonly name: string;
  readonly licence: string;
  readonly text: string;
}

// Libraries compiled into the program (static archives and header-only libraries), with the
// licence of the part used and the Debian package whose copyright file carries its text.
const PROGRAM_LIBRARIES: readonly { name: string; licence: string; doc: string }[] = [
  { name: 'SQLite', licence: 'public-domain', doc: '' },
  { name: 'libyaml', licence: 'MIT', doc: 'libyaml-0-2' },
  { name: 'ICU', licence: 'Unicode-3.0', doc: 'libicu72' },
  { name: 'RE2', licence: 'BSD-3-Clause', doc: 'libre2-9' },
  { name: 'OpenSSL libcrypto', licence: 'Apache-2.0', doc: 'libssl3' },
  { name: 'zlib', licence: 'Zlib', doc: 'zlib1g' },
  { name: 'cmark-gfm', licence: 'BSD-2-Clause', doc: 'libcmark-gfm0.29.0.gfm.6' },
  { name: 'Gumbo', licence: 'Apache-2.0', doc: 'libgumbo1' },
  { name: 'libxml2', licence: 'MIT', doc: 'libxml2' },
  { name: 'liblzma', licence: 'public-domain', doc: 'liblzma5' },
  { name: 'JSON for Modern C++', licence: 'MIT', doc: 'nlohmann-json3-dev' },
  { name: 'CLI11', licence: 'BSD-3-Clause', doc: 'libcli11-dev' },
  { name: 'expected (tl)', licence: 'CC0-1.0', doc: 'libexpected-dev' },
  { name: 'spdlog', licence: 'MIT', doc: 'libspdlog-dev' },
  { name: '{fmt}', licence: 'MIT', doc: 'libfmt-dev' },
];

// The export fonts compiled into the program: family name and licence file under bundled/fonts.
const EXPORT_FONTS: readonly { name: string; file: string }[] = [
  { name: 'Liberation Sans', file: 'LiberationSans-LICENSE.txt' },
  { name: 'OpenDyslexic', file: 'OpenDyslexic-LICENSE.txt' },
  { name: 'Lexend Deca', file: 'Lexend-LICENSE.txt' },
  { name: 'Atkinson Hyperlegible', file: 'Atkinson-LICENSE.txt' },
];

// The system fonts the PDF export falls back on for what the export fonts lack (other scripts,
// emoji), installed by scripts/setup at the run level: the export embeds subsets of them in the
// files it writes. Each with the licence of its fonts and the Debian package whose copyright file
// carries the text.
const FALLBACK_FONTS: readonly { name: string; licence: string; package: string }[] = [
  { name: 'DejaVu fonts', licence: 'Bitstream-Vera', package: 'fonts-dejavu-core' },
  { name: 'Noto fonts', licence: 'OFL-1.1', package: 'fonts-noto-core' },
  { name: 'Noto Color Emoji', licence: 'OFL-1.1', package: 'fonts-noto-color-emoji' },
  { name: 'WenQuanYi Micro Hei', licence: 'Apache-2.0', package: 'fonts-wqy-microhei' },
  { name: 'Lohit Devanagari', licence: 'OFL-1.1', package: 'fonts-lohit-deva' },
];

// Components shipped beside the program, with the files under the checkout that hold their licence
// texts (third_party/ is filled by scripts/setup from the packages they come in).
const SHIPPED_COMPONENTS: readonly { name: string; licence: string; files: readonly string[] }[] = [
  { name: 'llama.cpp / ggml (llama-server)', licence: 'MIT', files: ['third_party/llama.cpp/LICENSE', 'third_party/llama.cpp/licenses/LICENSE-jsonhpp'] },
  // The package of vec0.so names its licence ("MIT OR Apache") but carries no text of it.
  { name: 'sqlite-vec (vec0)', licence: 'MIT', files: ['web/licences/notices/sqlite-vec.txt'] },
];

export interface LinkedLibrary {
  readonly name: string;
  readonly licence: string;
  readonly package: string;
  readonly linked: readonly string[];
  readonly opened: readonly string[];
}

/** The shared libraries of linkedLibraries.json under the page's root (none for a root without it). */
export function linkedLibraries(webRoot: string): readonly LinkedLibrary[] {
  const path = join(webRoot, 'licences', 'linkedLibraries.json');
  return existsSync(path) ? (readJson(path) as { libraries: LinkedLibrary[] }).libraries : [];
}

const LICENCE_FILE = /^(licen[sc]e|copying|notice)(\.(md|txt|markdown))?$/i;

export class LicenceError extends Error {}

/** The licence rows, icon set first; throws `LicenceError` on a licence that is not permissive. */
export function collectLicences(webRoot: string, repoRoot: string, docRoot = '/usr/share/doc'): LicenceRow[] {
  const rows: LicenceRow[] = [];
  const packages = productionPackages(webRoot);
  const lucide = packages.find((item) => item.name === 'lucide');
  if (lucide === undefined) throw new LicenceError('The icon set (lucide) is not installed.');
  for (const item of [lucide, ...packages.filter((other) => other !== lucide)]) {
    const text = licenceText(item.directory);
    // A manifest that names no licence is read by its licence file's title ("The MIT License", ...).
    const declared = item.licence || licenceNamedBy(text);
    const licence = permissiveChoice(declared);
    if (licence === null) throw new LicenceError(`The page package ${item.name} is licensed ${declared || '(none named)'}, which is not permissive.`);
    if (text === '') throw new LicenceError(`The page package ${item.name} carries no licence file.`);
    rows.push({ name: item.name === 'lucide' ? 'Lucide icons' : item.name, licence, text });
  }
  for (const font of EXPORT_FONTS) {
    const path = join(repoRoot, 'bundled', 'fonts', font.file);
    if (!existsSync(path)) throw new LicenceError(`The licence of the font ${font.name} is missing (${font.file}).`);
    rows.push({ name: font.name, licence: 'OFL-1.1', text: readFileSync(path, 'utf8') });
  }
  for (const font of FALLBACK_FONTS) {
    const path = join(docRoot, font.package, 'copyright');
    if (!existsSync(path)) throw new LicenceError(`The notices of the font ${font.name} are missing (${path}); run scripts/setup.`);
    rows.push({ name: font.name, licence: font.licence, text: readFileSync(path, 'utf8') });
  }
  for (const library of PROGRAM_LIBRARIES) {
    if (permissiveChoice(library.licence) === null) throw new LicenceError(`The library ${library.name} is licensed ${library.licence}, which is not permissive.`);
    rows.push({ name: library.name, licence: library.licence, text: libraryText(library, repoRoot, docRoot) });
  }
  for (const component of SHIPPED_COMPONENTS) {
    const texts = component.files.map((file) => {
      const path = join(repoRoot, file);
      if (!existsSync(path)) throw new LicenceError(`The licence of ${component.name} is missing (${file}); run scripts/setup.`);
      return readFileSync(path, 'utf8').trim();
    });
    rows.push({ name: component.name, licence: component.licence, text: texts.join('\n\n') });
  }
  for (const library of linkedLibraries(webRoot)) {
    const path = join(docRoot, library.package, 'copyright');
    if (!existsSync(path)) throw new LicenceError(`The notices of the library ${library.name} are missing (${path}).`);
    rows.push({ name: library.name, licence: library.licence, text: readFileSync(path, 'utf8') });
  }
  return rows;
}

interface InstalledPackage {
  readonly name: string;
  readonly licence: string;
  readonly directory: string;
}

// The production dependencies of the page and all of theirs, each once, in name order.
function productionPackages(webRoot: string): InstalledPackage[] {
  const root = readJson(join(webRoot, 'package.json'));
  const found = new Map<string, InstalledPackage>();
  const queue: { name: string; from: string }[] = Object.keys(dependencies(root)).map((name) => ({ name, from: webRoot }));
  while (queue.length > 0) {
    const next = queue.shift()!;
    // Type declarations only: nothing of them reaches the page.
    if (found.has(next.name) || next.name.startsWith('@types/')) continue;
    const directory = resolvePackage(next.name, next.from, webRoot);
    if (directory === null) throw new LicenceError(`The page package ${next.name} is not installed.`);
    const manifest = readJson(join(directory, 'package.json'));
    found.set(next.name, { name: next.name, licence: licenceField(manifest), directory });
    for (const name of Object.keys(dependencies(manifest))) queue.push({ name, from: directory });
  }
  return [...found.values()].sort((a, b) => a.name.localeCompare(b.name));
}

function dependencies(manifest: Record<string, unknown>): Record<string, unknown> {
  const value = manifest['dependencies'];
  return typeof value === 'object' && value !== null ? (value as Record<string, unknown>) : {};
}

function licenceField(manifest: Record<string, unknown>): string {
  const value = manifest['license'];
  if (typeof value === 'string') return value;
  if (typeof value === 'object' && value !== null && typeof (value as { type?: unknown }).type === 'string') return (value as { type: string }).type;
  const list = manifest['licenses'];
  if (Array.isArray(list)) return list.map((item: { type?: string }) => item.type ?? '').join(' OR ');
  return '';
}

// Node's lookup: node_modules beside the requiring package, then up to the page's root.
function resolvePackage(name: string, from: string, webRoot: string): string | null {
  let directory = from;
  for (;;) {
    const candidate = join(directory, 'node_modules', name);
    if (existsSync(join(candidate, 'package.json'))) return candidate;
    if (directory === webRoot || dirname(directory) === directory) return null;
    directory = dirname(directory);
  }
}

function licenceText(directory: string): string {
  const files = readdirSync(directory).filter((file) => LICENCE_FILE.test(file)).sort();
  if (files.length > 0) return files.map((file) => readFileSync(join(directory, file), 'utf8').trim()).join('\n\n');
  return readmeLicenceSection(directory);
}

function licenceNamedBy(text: string): string {
  const title = text.split(/\r?\n/, 1)[0] ?? '';
  if (/^\(?the mit license/i.test(title) || /^mit license/i.test(title)) return 'MIT';
  if (/^isc license/i.test(title)) return 'ISC';
  return '';
}

// Some packages carry their licence only as the last section of their README ("## License" and its
// text up to the next heading of that level or higher); that text is the licence they ship.
function readmeLicenceSection(directory: string): string {
  const readme = readdirSync(directory).find((file) => /^readme(\.(md|markdown|txt))?$/i.test(file));
  if (readme === undefined) return '';
  const lines = readFileSync(join(directory, readme), 'utf8').split(/\r?\n/);
  const start = lines.findIndex((line) => /^#{1,6}\s+licen[sc]e\s*$/i.test(line));
  if (start < 0) return '';
  const level = /^#+/.exec(lines[start]!)![0].length;
  const rest = lines.slice(start + 1);
  const end = rest.findIndex((line) => /^#+\s/.test(line) && /^#+/.exec(line)![0].length <= level);
  return (end < 0 ? rest : rest.slice(0, end)).join('\n').trim();
}

function libraryText(library: { name: string; doc: string }, repoRoot: string, docRoot: string): string {
  if (library.name === 'SQLite') {
    const header = readFileSync(join(repoRoot, 'third_party', 'sqlite3', 'sqlite3.h'), 'utf8');
    const blessing = /\*\* The author disclaims[\s\S]*?\*{6,}/.exec(header)?.[0] ?? '';
    return blessing.replace(/^\*\*\s?/gm, '').replace(/\*+$/, '').trim();
  }
  const path = join(docRoot, library.doc, 'copyright');
  if (!existsSync(path)) throw new LicenceError(`The licence of the library ${library.name} is missing (${path}).`);
  return readFileSync(path, 'utf8');
}

function readJson(path: string): Record<string, unknown> {
  return JSON.parse(readFileSync(path, 'utf8')) as Record<string, unknown>;
}
