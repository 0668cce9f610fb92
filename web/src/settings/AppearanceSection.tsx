// The Appearance section: theme, prose and code fonts, the code options, the diagram switch, the
// font size and the document width. Every change writes the whole editor settings record.

import { useEffect, useState } from 'react';
import { editorSettings as editorSettingsApi, systemFonts } from '../ipc/api';
import { SegmentedControl } from '../components/SegmentedControl';
import { useEditorSettings, type FontOption } from '../editor/settings/useEditorSettings';
import styles from './Settings.module.css';

const BUNDLED_PROSE = ['liberation-sans', 'opendyslexic', 'atkinson', 'lexend'];
const BUNDLED_CODE = ['jetbrains-mono', 'fira-code', 'source-code-pro', 'cascadia-code'];

interface FontLists {
  readonly prose: readonly FontOption[];
  readonly code: readonly FontOption[];
  readonly system: readonly string[];
}

const optionList = (value: unknown): FontOption[] => (Array.isArray(value) ? value.filter((item): item is FontOption => item !== null && typeof item === 'object' && typeof (item as FontOption).key === 'string') : []);

function useFontLists(): FontLists | null {
  const [lists, setLists] = useState<FontLists | null>(null);
  useEffect(() => {
    let alive = true;
    void Promise.all([editorSettingsApi.getAvailableFonts(), systemFonts.list().catch(() => [])]).then(
      ([offered, system]) => {
        if (!alive) return;
        const record = offered !== null && typeof offered === 'object' ? (offered as { prose?: unknown; code?: unknown }) : {};
        setLists({ prose: optionList(record.prose), code: optionList(record.code), system: Array.isArray(system) ? system.filter((name): name is string => typeof name === 'string') : [] });
      },
      (error: unknown) => {
        console.warn('[Appearance] fonts unavailable:', error);
        if (alive) setLists({ prose: [], code: [], system: [] });
      },
    );
    return () => {
      alive = false;
    };
  }, []);
  return lists;
}

function FontSelect({ label, value, offered, bundled, system, onChange }: { readonly label: string; readonly value: string | undefined; readonly offered: readonly FontOption[]; readonly bundled: readonly string[]; readonly system: readonly string[]; readonly onChange: (key: string) => void }) {
  const inBundle = offered.filter((font) => bundled.includes(font.key));
  const installed = offered.filter((font) => !bundled.includes(font.key));
  const known = new Set(offered.map((font) => font.key));
  return (
    <select className={styles.select} aria-label={label} value={value ?? ''} onChange={(event) => onChange(event.target.value)}>
      {value !== undefined && !known.has(value) && !system.includes(value) && <option value={value}>{value}</option>}
      <optgroup label="Bundled with Ostrel">
        {inBundle.map((font) => (
          <option key={font.key} value={font.key}>
            {font.label}
          </option>
        ))}
      </optgroup>
      <optgroup label="Installed on this computer">
        {installed.map((font) => (
          <option key={font.key} value={font.key}>
            {font.label}
          </option>
        ))}
        {system.filter((family) => !known.has(family)).map((family) => (
          <option key={`system:${family}`} value={family}>
            {family}
          </option>
        ))}
      </optgroup>
    </select>
  );
}

export function AppearanceSection() {
  const editor = useEditorSettings();
  const fonts = useFontLists();
  const [failure, setFailure] = useState<string | null>(null);
  if (!editor.settled || fonts === null) return <p className={styles.hint}>Loading editor settings...</p>;
  const settings = editor.settings ?? {};
  const change = (write: () => Promise<void>) => {
    setFailure(null);
    write().catch((error: unknown) => setFailure(error instanceof Error ? error.message : String(error)));
  };

  return (
    <div>
      {(failure ?? editor.error) !== null && <p className={styles.banner}>{failure ?? editor.error}</p>}
      <div className={styles.group}>
        <span className={styles.label}>Theme</span>
        <p className={styles.hint}>System follows the appearance set in your operating system.</p>
        <SegmentedControl
          aria-label="Theme"
          options={[
            { value: 'system', label: 'System' },
            { value: 'light', label: 'Light' },
            { value: 'dark', label: 'Dark' },
          ]}
          value={settings.theme === 'light' || settings.theme === 'dark' ? settings.theme : 'system'}
          onChange={(theme) => change(() => editor.update({ theme }))}
        />
      </div>
      <div className={styles.group}>
        <span className={styles.label}>Prose Font</span>
        <p className={styles.hint}>
          Used for documents (.md, .txt). The bundled alternatives have a different letter design; some people find one of them more comfortable. Pick the one that reads best to you.
        </p>
        <FontSelect label="Prose Font" value={settings.font_prose} offered={fonts.prose} bundled={BUNDLED_PROSE} system={fonts.system} onChange={(key) => change(() => editor.update({ font_prose: key }))} />
      </div>
      <div className={styles.group}>
        <span className={styles.label}>Code Font</span>
        <p className={styles.hint}>Used for code files (.yaml, .json, .ts, etc.)</p>
        <FontSelect label="Code Font" value={settings.font_code} offered={fonts.code} bundled={BUNDLED_CODE} system={fonts.system} onChange={(key) => change(() => editor.update({ font_code: key }))} />
      </div>
      <div className={styles.group}>
        <label className={styles.check}>
          <input type="checkbox" checked={settings.font_code_ligatures === true} onChange={(event) => change(() => editor.update({ font_code_ligatures: event.target.checked }))} />
          Enable ligatures for code
        </label>
        <p className={styles.hint}>Combines characters like {'"=>"'} into arrows. Works with Fira Code, JetBrains Mono.</p>
      </div>
      <div className={styles.group}>
        <label className={styles.check}>
          <input type="checkbox" checked={settings.code_word_wrap === true} onChange={(event) => change(() => editor.update({ code_word_wrap: event.target.checked }))} />
          Wrap long lines in code
        </label>
        <p className={styles.hint}>Off by default: code files scroll horizontally like in an IDE. Turn on for YAML or JSON with long text values. Documents always wrap.</p>
      </div>
      <div className={styles.group}>
        <label className={styles.check}>
          <input type="checkbox" checked={settings.render_mermaid !== false} onChange={(event) => change(() => editor.update({ render_mermaid: event.target.checked }))} />
          Render diagrams
        </label>
        <p className={styles.hint}>Draws mermaid code blocks as diagrams. Click a diagram to edit its source; turn off to always see the code instead.</p>
      </div>
      <div className={styles.group}>
        <span className={styles.label}>Font Size</span>
        <div className={styles.slider}>
          <input
            type="range"
            min={12}
            max={24}
            step={1}
            aria-label="Font Size"
            value={typeof settings.font_size === 'number' ? settings.font_size : 16}
            onChange={(event) => change(() => editor.update({ font_size: Number(event.target.value) }))}
          />
          <span>{typeof settings.font_size === 'number' ? settings.font_size : 16}px</span>
        </div>
      </div>
      <div className={styles.group}>
        <span className={styles.label}>Document Width</span>
        <p className={styles.hint}>Standard keeps about 70 characters per line, the range research finds easiest to read. Full uses the whole window.</p>
        <SegmentedControl
          aria-label="Document width"
          options={[
            { value: 'narrow', label: 'Narrow' },
            { value: 'default', label: 'Standard' },
            { value: 'wide', label: 'Wide' },
            { value: 'full', label: 'Full' },
          ]}
          value={(['narrow', 'default', 'wide', 'full'] as const).find((width) => width === settings.content_width) ?? 'default'}
          onChange={(width) => change(() => editor.update({ content_width: width }))}
        />
      </div>
    </div>
  );
}
