// The picker of a template for a new document (or, with a table, for a series of documents): the
// document templates, the playbooks and the blank playbook, and the way to the library.

import { useEffect, useRef } from 'react';
import { Modal } from '../components/Modal';
import { Icon } from '../components/Icon';
import { lastSegment } from '../files/fileKinds';
import { openSettings } from '../stores/openSettings';
import { pickerDetail, templatesOfKind, UNREADABLE_PICKER_TITLE } from './libraryRules';
import { newFromTemplate, newPlaybook } from './templateActions';
import { useTemplateLibraryStore } from './templateLibraryStore';
import type { TemplateSummary } from './templateTypes';
import styles from './TemplateLibrary.module.css';

function PickerRow({ icon, name, detail, disabled, title, onChoose }: { readonly icon: string; readonly name: string; readonly detail: string; readonly disabled?: boolean; readonly title?: string; onChoose(): void }) {
  return (
    <li>
      <button type="button" className={styles.pickerRow} disabled={disabled} title={title} onClick={onChoose}>
        <Icon name={icon} size={16} tint />
        <span className={styles.rowText}>
          <span className={styles.rowName}>{name}</span>
          {detail !== '' && <span className={styles.hint}>{detail}</span>}
        </span>
      </button>
    </li>
  );
}

export function TemplatePicker() {
  const picker = useTemplateLibraryStore((state) => state.picker);
  const templates = useTemplateLibraryStore((state) => state.templates);
  const error = useTemplateLibraryStore((state) => state.error);
  const body = useRef<HTMLDivElement | null>(null);
  const returnFocus = useRef<HTMLElement | null>(null);
  const open = picker !== null;

  useEffect(() => {
    if (!open) return undefined;
    returnFocus.current = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    void useTemplateLibraryStore.getState().load();
    return () => {
      returnFocus.current?.focus();
      returnFocus.current = null;
    };
  }, [open]);

  // The first enabled choice takes the focus, and again once the list arrives, unless the user has
  // moved it meanwhile.
  const autoFocused = useRef<HTMLElement | null>(null);
  useEffect(() => {
    if (!open) {
      autoFocused.current = null;
      return;
    }
    const first = body.current?.querySelector<HTMLButtonElement>('button:not([disabled])') ?? null;
    if (first === null) return;
    const untouched = !body.current?.contains(document.activeElement) || document.activeElement === autoFocused.current;
    if (untouched && document.activeElement !== first) {
      first.focus();
      autoFocused.current = first;
    }
  }, [open, templates]);

  if (picker === null) return null;
  const close = () => useTemplateLibraryStore.getState().closePicker();
  const choose = (action: () => Promise<void>) => () => {
    close();
    void action();
  };
  const documents = templatesOfKind(templates, 'document');
  const playbooks = templatesOfKind(templates, 'playbook');
  const series = picker.csvPath !== undefined;
  const documentRow = (template: TemplateSummary) => (
    <PickerRow
      key={template.id}
      icon="file-text"
      name={template.name}
      detail={pickerDetail(template)}
      disabled={template.metadata_error}
      title={template.metadata_error ? UNREADABLE_PICKER_TITLE : undefined}
      onChoose={choose(() => newFromTemplate(template.id, picker.targetFolder, picker.csvPath))}
    />
  );

  return (
    <Modal isOpen onClose={close} title={series ? 'Generate Documents from a Table' : 'New from Template'}>
      <div ref={body} className={styles.picker} data-testid="template-picker">
        {series && <p className={styles.hint}>One document per row of {lastSegment(picker.csvPath ?? '')}. Choose the template to fill.</p>}
        {error !== null && <p className={styles.banner}>{error}</p>}
        <h3 className={styles.groupTitle}>Documents</h3>
        {documents.length === 0 ? (
          <p className={styles.hint}>No document templates yet. Open a document and choose Save as Document Template, or create one in Settings.</p>
        ) : (
          <ul className={styles.pickerList} aria-label="Documents">
            {documents.map(documentRow)}
          </ul>
        )}
        {!series && (
          <>
            <h3 className={styles.groupTitle}>Playbooks</h3>
            <ul className={styles.pickerList} aria-label="Playbooks">
              {playbooks.map((template) => (
                <PickerRow
                  key={template.id}
                  icon="clipboard-check"
                  name={template.name}
                  detail={pickerDetail(template)}
                  disabled={template.metadata_error}
                  title={template.metadata_error ? UNREADABLE_PICKER_TITLE : undefined}
                  onChoose={choose(() => newFromTemplate(template.id, picker.targetFolder))}
                />
              ))}
              <PickerRow icon="clipboard-check" name="Blank playbook" detail="The format with one example position" onChoose={choose(() => newPlaybook(picker.targetFolder))} />
            </ul>
          </>
        )}
        <div className={styles.pickerFooter}>
          <button
            type="button"
            className={styles.linkButton}
            onClick={() => {
              close();
              openSettings('templates');
            }}
          >
            Manage Templates…
          </button>
        </div>
      </div>
    </Modal>
  );
}
