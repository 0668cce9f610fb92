// Where recipes appear: for each placement its switch, its recipes in order (moved, removed, added)
// and, for the quick actions, how many show before "More actions". Every change goes to the store,
// which shows it at once and puts it back when the back end refuses it.

import { useMemo, useState } from 'react';
import { Icon } from '../../components/Icon';
import { resolveOstrelIcon, selectOstrels, selectSettings, useOstrelsUiStore, type OstrelItem, type PlacementName, type PlacementSettings } from '../../ostrels/api';
import { parseMaxVisible } from './maxVisible';
import styles from './OstrelsSection.module.css';

interface PlacementDefinition {
  readonly key: PlacementName;
  readonly title: string;
  readonly description: string;
  readonly hasMaxVisible: boolean;
}

const PLACEMENTS: readonly PlacementDefinition[] = [
  { key: 'quick_actions', title: 'Quick Actions', description: 'Buttons shown above the chat input.', hasMaxVisible: true },
  { key: 'selection_toolbar', title: 'Selection Toolbar', description: 'Floating toolbar over selected text in the editor.', hasMaxVisible: false },
  { key: 'file_context_menu', title: 'File Context Menu', description: 'Right-click menu on files in the explorer.', hasMaxVisible: false },
];

const byName = (a: OstrelItem, b: OstrelItem) => a.name.localeCompare(b.name);

function MaxVisibleField({ placement, settings }: { readonly placement: PlacementName; readonly settings: PlacementSettings }) {
  const stored = settings.max_visible ?? null;
  const [text, setText] = useState<string | null>(null);
  const apply = () => {
    if (text === null) return;
    const value = parseMaxVisible(text);
    setText(null);
    if (value !== stored) void useOstrelsUiStore.getState().setPlacementMaxVisible(placement, value);
  };
  return (
    <label className={styles.control}>
      Max visible
      <input
        type="number"
        min={1}
        placeholder="all"
        className={styles.number}
        value={text ?? (stored === null ? '' : String(stored))}
        onChange={(event) => setText(event.target.value)}
        onBlur={apply}
      />
    </label>
  );
}

function PlacementBlock({ definition, settings, recipes }: { readonly definition: PlacementDefinition; readonly settings: PlacementSettings; readonly recipes: ReadonlyMap<string, OstrelItem> }) {
  const store = useOstrelsUiStore.getState;
  const items = settings.items;
  const addable = useMemo(() => [...recipes.values()].filter((recipe) => !items.includes(recipe.id)).sort(byName), [recipes, items]);

  const move = (index: number, offset: number) => {
    const next = [...items];
    const other = index + offset;
    [next[index], next[other]] = [next[other] as string, next[index] as string];
    void store().reorderPlacement(definition.key, next);
  };

  return (
    <section className={styles.placement} aria-labelledby={`placement-${definition.key}`} data-placement={definition.key}>
      <h3 id={`placement-${definition.key}`} className={styles.placementTitle}>
        {definition.title}
      </h3>
      <p className={styles.hint}>{definition.description}</p>
      <div className={styles.controls}>
        <label className={styles.control}>
          <input type="checkbox" checked={settings.enabled} onChange={(event) => void store().setPlacementEnabled(definition.key, event.target.checked)} />
          Enabled
        </label>
        {definition.hasMaxVisible && <MaxVisibleField placement={definition.key} settings={settings} />}
      </div>
      {items.length === 0 ? (
        <p className={styles.muted}>No Ostrels here yet — add one below.</p>
      ) : (
        <ol className={styles.placementItems}>
          {items.map((id, index) => {
            const recipe = recipes.get(id);
            const name = recipe?.name ?? `${id} (deleted)`;
            return (
              <li key={id} className={styles.placementItem} data-ostrel-id={id}>
                <Icon name={resolveOstrelIcon(recipe?.ui?.icon ?? id)} size={14} tint />
                <span className={styles.itemName}>{name}</span>
                <button type="button" className={styles.iconButton} aria-label={`Move ${name} up`} disabled={index === 0} onClick={() => move(index, -1)}>
                  ↑
                </button>
                <button type="button" className={styles.iconButton} aria-label={`Move ${name} down`} disabled={index === items.length - 1} onClick={() => move(index, 1)}>
                  ↓
                </button>
                <button type="button" className={styles.iconButton} aria-label={`Remove ${name}`} onClick={() => void store().removeFromPlacement(definition.key, id)}>
                  ✕
                </button>
              </li>
            );
          })}
        </ol>
      )}
      <select
        className={styles.select}
        aria-label={`Add an Ostrel to ${definition.title}`}
        value=""
        disabled={addable.length === 0}
        onChange={(event) => {
          if (event.target.value !== '') void store().addToPlacement(definition.key, event.target.value);
        }}
      >
        <option value="">{addable.length === 0 ? 'All Ostrels added' : '+ Add Ostrel…'}</option>
        {addable.map((recipe) => (
          <option key={recipe.id} value={recipe.id}>
            {recipe.name}
          </option>
        ))}
      </select>
    </section>
  );
}

export function PlacementsEditor({ onBack }: { onBack(): void }) {
  const settings = useOstrelsUiStore(selectSettings);
  const recipes = useOstrelsUiStore(selectOstrels);
  return (
    <div className={styles.placements}>
      <header className={styles.header}>
        <button type="button" className={styles.backButton} onClick={onBack}>
          ← Ostrels
        </button>
        <h2 className={styles.subTitle}>Placements</h2>
      </header>
      <p className={styles.hint}>Choose which Ostrels appear in each part of the app, and in what order.</p>
      {settings === null ? <p className={styles.muted}>Loading…</p> : PLACEMENTS.map((definition) => <PlacementBlock key={definition.key} definition={definition} settings={settings[definition.key]} recipes={recipes} />)}
    </div>
  );
}
