// The Ostrels section of Settings: the built-in and custom recipes with duplicate, edit and delete,
// the way into the placements editor, and the editor of one custom recipe. Other parts of the page
// open it on a recipe or on the placements through the requests of editRequests.ts.

import { useEffect, useMemo, useRef, useState } from 'react';
import { Badge } from '../../components/Badge';
import { Icon } from '../../components/Icon';
import { confirm } from '../../stores/dialogStore';
import { RecipeEditor, isBuiltin, resolveOstrelIcon, selectOstrels, useOstrelsUiStore, type OstrelItem } from '../../ostrels/api';
import { EDIT_OSTREL_REQUEST, EDIT_PLACEMENTS_REQUEST, takeEditRequest, type EditRequest } from '../../stores/ostrelEditRequests';
import { PlacementsEditor } from './PlacementsEditor';
import styles from './OstrelsSection.module.css';

type View = { readonly kind: 'list' } | EditRequest;

const byName = (a: OstrelItem, b: OstrelItem) => a.name.localeCompare(b.name);

function RecipeRow({ recipe, onEdit }: { readonly recipe: OstrelItem; onEdit(id: string): void }) {
  const builtin = isBuiltin(recipe);
  const broken = recipe.broken_reasons ?? [];
  const store = useOstrelsUiStore.getState;

  const duplicate = async () => {
    try {
      await store().duplicateOstrel(recipe.id);
    } catch (error) {
      console.error('[OstrelsSection] duplicate failed:', error);
    }
  };

  const remove = async () => {
    const sure = await confirm({
      title: 'Delete this Ostrel?',
      message: `Delete "${recipe.name}"? This removes its YAML file — you can't undo this.`,
      confirmLabel: 'Delete',
      destructive: true,
    });
    if (!sure) return;
    try {
      await store().deleteOstrel(recipe.id);
    } catch (error) {
      console.error('[OstrelsSection] delete failed:', error);
    }
  };

  return (
    <li className={styles.recipe} data-ostrel-id={recipe.id}>
      <Icon name={resolveOstrelIcon(recipe.ui?.icon ?? recipe.id)} size={16} tint />
      <div className={styles.recipeText}>
        <div className={styles.recipeTitle}>
          <span title={recipe.id}>{recipe.name}</span>
          <Badge>{builtin ? 'Built-in' : 'Custom'}</Badge>
          {broken.length > 0 && (
            <Badge variant="danger" title={broken.join('\n')}>
              Broken
            </Badge>
          )}
        </div>
        {recipe.description !== undefined && recipe.description !== '' && <p className={styles.hint}>{recipe.description}</p>}
      </div>
      <div className={styles.actions}>
        {!builtin && (
          <button type="button" className={styles.smallButton} title="Edit this Ostrel" onClick={() => onEdit(recipe.id)}>
            Edit
          </button>
        )}
        <button type="button" className={styles.smallButton} title={builtin ? 'Make an editable copy of this built-in Ostrel' : 'Make a copy of this Ostrel'} onClick={() => void duplicate()}>
          Duplicate
        </button>
        {!builtin && (
          <button type="button" className={styles.smallButton} onClick={() => void remove()}>
            Delete
          </button>
        )}
      </div>
    </li>
  );
}

export function OstrelsSection() {
  const recipes = useOstrelsUiStore(selectOstrels);
  const loaded = useOstrelsUiStore((state) => state.ostrelsLoaded);
  const loading = useOstrelsUiStore((state) => state.ostrelsLoading);
  const error = useOstrelsUiStore((state) => state.ostrelsError);
  const [view, setView] = useState<View>({ kind: 'list' });
  const [saving, setSaving] = useState(false);
  const viewRef = useRef(view);
  viewRef.current = view;

  useEffect(() => {
    const store = useOstrelsUiStore.getState();
    if (store.initialized) void store.loadOstrels();
    else void store.initialize();

    // An edit request while a recipe is being edited keeps that one: its changes may not be saved.
    const take = (request: EditRequest | null) => {
      if (request === null || viewRef.current.kind === 'ostrel') return;
      setView(request);
    };
    take(takeEditRequest());
    const onRequest = () => take(takeEditRequest());
    window.addEventListener(EDIT_OSTREL_REQUEST, onRequest);
    window.addEventListener(EDIT_PLACEMENTS_REQUEST, onRequest);
    return () => {
      window.removeEventListener(EDIT_OSTREL_REQUEST, onRequest);
      window.removeEventListener(EDIT_PLACEMENTS_REQUEST, onRequest);
    };
  }, []);

  // A recipe that went away, or a built-in (edited only as a copy), leaves the editor.
  const edited = view.kind === 'ostrel' ? recipes.get(view.ostrelId) : undefined;
  useEffect(() => {
    if (view.kind === 'ostrel' && loaded && !saving && (edited === undefined || isBuiltin(edited))) setView({ kind: 'list' });
  }, [view, loaded, saving, edited]);

  const { custom, builtins } = useMemo(() => {
    const all = [...recipes.values()];
    return { custom: all.filter((recipe) => !isBuiltin(recipe)).sort(byName), builtins: all.filter(isBuiltin).sort(byName) };
  }, [recipes]);

  if (view.kind === 'ostrel') {
    return (
      <RecipeEditor
        ostrelId={view.ostrelId}
        onClose={() => setView({ kind: 'list' })}
        onRename={(ostrelId) => setView({ kind: 'ostrel', ostrelId })}
        onSavingChange={setSaving}
      />
    );
  }
  if (view.kind === 'placements') return <PlacementsEditor onBack={() => setView({ kind: 'list' })} />;

  const edit = (ostrelId: string) => setView({ kind: 'ostrel', ostrelId });
  return (
    <div className={styles.section}>
      <p className={styles.hint}>Ostrels are reusable AI prompt templates stored as YAML files. Duplicate a built-in to customize it, or manage your own below.</p>
      {error !== null && (
        <div className={styles.banner} role="alert">
          {error}
        </div>
      )}
      {loading && recipes.size === 0 && <p className={styles.muted}>Loading Ostrels…</p>}
      <button type="button" className={styles.placementsRow} aria-label="Edit Ostrels placements" onClick={() => setView({ kind: 'placements' })}>
        <Icon name="sidebar" size={16} tint />
        <span className={styles.recipeText}>
          <span className={styles.recipeTitle}>Placements</span>
          <span className={styles.hint}>Where Ostrels appear: quick actions, selection toolbar, file menu</span>
        </span>
      </button>
      <h3 className={styles.groupTitle}>Custom</h3>
      {custom.length === 0 ? (
        <p className={styles.muted}>No custom Ostrels yet — duplicate a built-in below to start one.</p>
      ) : (
        <ul className={styles.recipes} aria-label="Custom">
          {custom.map((recipe) => (
            <RecipeRow key={recipe.id} recipe={recipe} onEdit={edit} />
          ))}
        </ul>
      )}
      {builtins.length > 0 && (
        <>
          <h3 className={styles.groupTitle}>Built-in</h3>
          <ul className={styles.recipes} aria-label="Built-in">
            {builtins.map((recipe) => (
              <RecipeRow key={recipe.id} recipe={recipe} onEdit={edit} />
            ))}
          </ul>
        </>
      )}
    </div>
  );
}
