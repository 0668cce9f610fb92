import { mkdirSync, mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { describe, expect, it } from 'vitest';
import { collectLicences } from './collectLicences';

const webRoot = resolve(__dirname, '..');

function writePackage(root: string, name: string, manifest: Record<string, unknown>, licenceText?: string): void {
  const directory = join(root, 'node_modules', name);
  mkdirSync(directory, { recursive: true });
  writeFileSync(join(directory, 'package.json'), JSON.stringify({ name, ...manifest }));
  if (licenceText !== undefined) writeFileSync(join(directory, 'LICENSE'), licenceText);
}

describe('collectLicences', () => {
  it('lists the icon set first with its ISC and MIT notices, then the page packages, fonts and libraries', () => {
    const rows = collectLicences(webRoot, resolve(webRoot, '..'));
    expect(rows[0]?.name).toBe('Lucide icons');
    expect(rows[0]?.licence).toBe('ISC');
    expect(rows[0]?.text).toContain('ISC License');
    expect(rows[0]?.text).toContain('derived from the Feather project');
    const names = rows.map((row) => row.name);
    for (const expected of ['react', 'zustand', 'Liberation Sans', 'OpenDyslexic', 'SQLite', 'zlib', 'OpenSSL libcrypto'])
      expect(names).toContain(expected);
    // The system fonts the PDF export falls back on and embeds, each with its Debian notices.
    for (const [name, text] of [['Noto fonts', /Noto/], ['Noto Color Emoji', /Noto|emoji/i], ['WenQuanYi Micro Hei', /WenQuanYi/], ['Lohit Devanagari', /Open Font License/i], ['DejaVu fonts', /DejaVu/]] as const)
      expect(rows.find((row) => row.name === name)?.text, name).toMatch(text);
    // What ships beside the program and what it is linked with, each with its text.
    for (const expected of ['llama.cpp / ggml (llama-server)', 'sqlite-vec (vec0)', 'Poppler', 'cairo', 'Pango', 'GTK 3', 'WebKitGTK', 'libsecret'])
      expect(names).toContain(expected);
    expect(rows.find((row) => row.name === 'llama.cpp / ggml (llama-server)')?.text).toMatch(/^MIT License\s+Copyright \(c\) .*ggml authors/);
    expect(rows.find((row) => row.name === 'GTK 3')?.text).toMatch(/GNU (Lesser|Library) General Public/);
    // Type declarations ship nothing.
    expect(names.filter((name) => name.startsWith('@types/'))).toEqual([]);
    expect(new Set(names).size).toBe(names.length);
    expect(rows.filter((row) => row.text.trim() === '').map((row) => row.name)).toEqual([]);
  });

  it('stops at a bundled package that is not permissively licensed, naming it', () => {
    const root = mkdtempSync(join(tmpdir(), 'licences-'));
    writeFileSync(join(root, 'package.json'), JSON.stringify({ dependencies: { lucide: '1', helper: '1' } }));
    writePackage(root, 'lucide', { license: 'ISC' }, 'ISC License');
    writePackage(root, 'helper', { license: 'MIT', dependencies: { copyleft: '1' } }, 'MIT');
    writePackage(join(root, 'node_modules', 'helper'), 'copyleft', { license: 'GPL-3.0-only' }, 'GPL');
    expect(() => collectLicences(root, resolve(webRoot, '..'))).toThrow(/copyleft is licensed GPL-3.0-only/);
  });

  it('keeps a dual-licensed package by its permissive choice and refuses one without a licence file', () => {
    const root = mkdtempSync(join(tmpdir(), 'licences-'));
    writeFileSync(join(root, 'package.json'), JSON.stringify({ dependencies: { lucide: '1', dual: '1' } }));
    writePackage(root, 'lucide', { license: 'ISC' }, 'ISC License');
    writePackage(root, 'dual', { license: '(GPL-2.0 OR MIT)' }, 'MIT text');
    const rows = collectLicences(root, resolve(webRoot, '..'));
    expect(rows.find((row) => row.name === 'dual')?.licence).toBe('MIT');
    writePackage(root, 'dual', { license: 'MIT' });
    const bare = mkdtempSync(join(tmpdir(), 'licences-'));
    writeFileSync(join(bare, 'package.json'), JSON.stringify({ dependencies: { lucide: '1', bare: '1' } }));
    writePackage(bare, 'lucide', { license: 'ISC' }, 'ISC License');
    writePackage(bare, 'bare', { license: 'MIT' });
    expect(() => collectLicences(bare, resolve(webRoot, '..'))).toThrow(/bare carries no licence file/);
    // A licence kept only as the README's last section is the text shipped.
    writeFileSync(join(bare, 'node_modules', 'bare', 'README.md'), '# bare\n\nUse it.\n\n## License\n\n(The MIT License)\n\nCopyright (c) 2016 Someone\n');
    expect(collectLicences(bare, resolve(webRoot, '..')).find((row) => row.name === 'bare')?.text).toBe('(The MIT License)\n\nCopyright (c) 2016 Someone');
    // A manifest naming no licence is read by its licence file's title.
    writePackage(bare, 'bare', {}, 'The MIT License (MIT)\n\nCopyright (c) 2019 Someone');
    expect(collectLicences(bare, resolve(webRoot, '..')).find((row) => row.name === 'bare')?.licence).toBe('MIT');
  });
});
