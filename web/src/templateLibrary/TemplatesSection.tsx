// The Document Templates section of Settings: the library's documents and playbooks with their
// actions, the form of a new template, and the editor of one template. Other parts of the page open
// it on a template through the requests of editRequests.ts.

import { useEffect, useRef, useState } from 'react';
import { toast } from 'sonner';
import { Badge } from '../components/Badge';
import { Icon } from '../components/Icon';
import { Menu } from '../components/Menu';
import { confirm } from '../stores/dialogStore';
import { openManualArticle } from '../docs/api';
import { actionErrorText, KIND_LABELS, rowBadges, templatesOfKind } from './libraryRules';
import { EDIT_DOCUMENT_TEMPLATE_REQUEST, takeEditDocumentTemplateRequest } from '../stores/templateEditRequests';
import { TemplateEditor } from './TemplateEditor';
import { useTemplateLibraryStore } from './templateLibraryStore';
import type { TemplateKind, TemplateSummary } from './templateTypes';
import styles from './TemplateLibrary.module.css';

const NAME_PLACEHOLDERS: Readonly<Record<TemplateKind, string>> = {
  document: 'For example, Engagement letter',
  playbook: 'For example, NDA (Customer)',
};

function TemplateRow({ template, busy, onEdit, onRun }: { readonly template: TemplateSummary; readonly busy: boolean; onEdit(id: string): void; onRun(action: () => Promise<void>): void }) {
  const duplicate = () =>
    onRun(async () => {
      const copy = await useTemplateLibraryStore.getState().duplicate(template.id);
      if (template.builtin) onEdit(copy.id);
    });
  const remove = () =>
    onRun(async () => {
      const sure = await confirm({ title: 'Delete this template?', message: `"${template.name}" moves to the trash.`, confirmLabel: 'Delete', destructive: true });
      if (sure) await useTemplateLibraryStore.getState().remove(template.id);
    });
  const editLabel = template.builtin ? 'View' : 'Edit';
  return (
    <li className={styles.row} data-template-id={template.id}>
      <Icon name={template.kind === 'playbook' ? 'clipboard-check' : 'file-text'} size={16} tint />
      <div className={styles.rowText}>
        <div className={styles.rowTitle}>
          <span className={styles.rowName} title={template.id}>
            {template.name}
          </span>
          {rowBadges(template).map((badge) => (
            <Badge key={badge.label} variant={badge.variant} title={badge.title}>
              {badge.label}
            </Badge>
          ))}
        </div>
        {template.description !== '' && <p className={styles.hint}>{template.description}</p>}
      </div>
      <div className={styles.actions}>
        <button type="button" className={styles.smallButton} aria-label={`${editLabel} ${template.name}`} disabled={busy} onClick={() => onEdit(template.id)}>
          {editLabel}
        </button>
        <button
          type="button"
          className={styles.smallButton}
          title={template.builtin ? 'Make an editable copy of this built-in template' : 'Make a copy of this template'}
          disabled={busy}
          onClick={duplicate}
        >
          Duplicate
        </button>
        {!template.builtin && (
          <button type="button" className={styles.smallButton} aria-label={`Delete ${template.name}`} disabled={busy} onClick={remove}>
            Delete
          </button>
        )}
      </div>
    </li>
  );
}

function NewTemplateForm({ kind, onCancel, onCreated }: { readonly kind: TemplateKind; onCancel(): void; onCreated(id: string): void }) {
  const [name, setName] = useState('');
  const [busy, setBusy] = useState(false);
  const create = async () => {
    if (name.trim() === '' || busy) return;
    setBusy(true);
    try {
      const created = await useTemplateLibraryStore.getState().create(kind, name.trim());
      onCreated(created.id);
    } catch (error) {
      toast.error(actionErrorText(error));
      setBusy(false);
    }
  };
  const label = `New ${KIND_LABELS[kind].toLowerCase()}`;
  return (
    <form
      className={styles.newForm}
      aria-label={label}
      onSubmit={(event) => {
        event.preventDefault();
        void create();
      }}
    >
      <span className={styles.label}>{label}</span>
      <input
        className={styles.input}
        aria-label="Name"
        autoFocus
        placeholder={NAME_PLACEHOLDERS[kind]}
        value={name}
        onChange={(event) => setName(event.target.value)}
        onKeyDown={(event) => {
          if (event.key === 'Escape') {
            event.preventDefault();
            event.stopPropagation();
            onCancel();
          }
        }}
      />
      <button type="submit" className={styles.button} disabled={name.trim() === '' || busy}>
        Create
      </button>
      <button type="button" className={styles.button} onClick={onCancel}>
        Cancel
      </button>
    </form>
  );
}

export function TemplatesSection() {
  const templates = useTemplateLibraryStore((state) => state.templates);
  const loaded = useTemplateLibraryStore((state) => state.loaded);
  const error = useTemplateLibraryStore((state) => state.error);
  const [editing, setEditing] = useState<string | null>(null);
  const [newKind, setNewKind] = useState<TemplateKind | null>(null);
  const [kindMenu, setKindMenu] = useState<HTMLElement | null>(null);
  const [busy, setBusy] = useState(false);
  const editingRef = useRef(editing);
  editingRef.current = editing;

  useEffect(() => {
    void useTemplateLibraryStore.getState().load();
    // A request while another template is open keeps the open one: its changes may not be saved.
    const take = () => {
      const id = takeEditDocumentTemplateRequest();
      if (id !== null && editingRef.current === null) setEditing(id);
    };
    take();
    window.addEventListener(EDIT_DOCUMENT_TEMPLATE_REQUEST, take);
    return () => window.removeEventListener(EDIT_DOCUMENT_TEMPLATE_REQUEST, take);
  }, []);

  if (editing !== null) {
    return (
      <TemplateEditor
        key={editing}
        id={editing}
        onClose={() => {
          setEditing(null);
          void useTemplateLibraryStore.getState().load();
        }}
        onOpen={setEditing}
      />
    );
  }

  const run = (action: () => Promise<void>) => {
    setBusy(true);
    action()
      .catch((failure: unknown) => toast.error(actionErrorText(failure)))
      .finally(() => setBusy(false));
  };
  const rows = (kind: TemplateKind) => templatesOfKind(templates, kind).map((template) => <TemplateRow key={template.id} template={template} busy={busy} onEdit={setEditing} onRun={run} />);
  const documents = rows('document');
  const playbooks = rows('playbook');

  return (
    <div className={styles.section} data-testid="templates-section">
      <div className={styles.intro}>
        <p className={styles.hint}>Templates you start new documents from, and the playbooks Playbook Check uses. Each one is a Markdown file in Ostrel&apos;s data folder.</p>
        <button type="button" className={styles.button} aria-haspopup="menu" aria-expanded={kindMenu !== null} onClick={(event) => setKindMenu(event.currentTarget)}>
          New template
        </button>
      </div>
      <Menu anchor={kindMenu} onClose={() => setKindMenu(null)} portal aria-label="New template">
        {kindMenu !== null &&
          (['document', 'playbook'] as const).map((kind) => (
            <Menu.Item
              key={kind}
              onClick={() => {
                setKindMenu(null);
                setNewKind(kind);
              }}
            >
              {KIND_LABELS[kind]}
            </Menu.Item>
          ))}
      </Menu>
      {newKind !== null && (
        <NewTemplateForm
          key={newKind}
          kind={newKind}
          onCancel={() => setNewKind(null)}
          onCreated={(id) => {
            setNewKind(null);
            setEditing(id);
          }}
        />
      )}
      {error !== null && <p className={styles.banner}>{error}</p>}
      {!loaded ? (
        <p className={styles.hint}>Loading templates…</p>
      ) : (
        <>
          <h3 className={styles.groupTitle}>Documents</h3>
          {documents.length > 0 ? (
            <ul className={styles.list} aria-label="Documents">
              {documents}
            </ul>
          ) : (
            <p className={styles.hint}>
              No document templates yet. A template is a document with placeholders such as {'{{CLIENT_NAME}}'} or [DATE], filled in each time you start a new document from it. Create one here, or open a
              document and choose Save as Document Template.{' '}
              <button type="button" className={styles.linkButton} onClick={() => openManualArticle('editor/document-templates')}>
                How templates work
              </button>
            </p>
          )}
          <h3 className={styles.groupTitle}>Playbooks</h3>
          {playbooks.length > 0 ? (
            <ul className={styles.list} aria-label="Playbooks">
              {playbooks}
            </ul>
          ) : (
            <p className={styles.hint}>No playbooks here yet. Playbook Check lists the playbooks in this library and in your workspace folders.</p>
          )}
        </>
      )}
    </div>
  );
}
