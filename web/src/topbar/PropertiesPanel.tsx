// The document properties panel, opened from the top bar's title: what the back end keeps in the
// document's front matter (title by renaming the file, description, tags, custom properties, the
// playbook exceptions and the AI memory) and the file's details. Every edit goes to the file at
// once; a description being typed is written when the panel closes rather than dropped.

import { useCallback, useEffect, useRef, useState, type KeyboardEvent } from 'react';
import { documentDetails, playbooks } from '../ipc/api';
import { errorText } from '../ipc/answer';
import { renameFile } from '../ipc/files';
import { buildRenameTarget, buildVirtualSaveName, getFileBasename } from '../files/pathHelpers';
import { isVirtualPath } from '../files/fileKinds';
import { useVirtualDocumentsStore } from '../stores/virtualDocumentsStore';
import { syncPathChange, draftAutosave } from '../documents/api';
import { useDocumentsStore } from '../stores/documentsStore';
import { saveDraftAsFile } from '../saving/api';
import { getActiveEditor } from '../stores/activeEditor';
import {
  addTag,
  CONSTRAINT_MAX_LENGTH,
  DESCRIPTION_SAVE_DELAY_MS,
  formatDetailDate,
  formatPropertyValue,
  formatWordCount,
  parsePropertyValue,
  propertyKeyError,
  type DocumentProperty,
} from './propertyRules';
import { refreshExceptionsForPath, useExceptionsForPath, type ExceptionsState, type PlaybookException } from '../playbookCheck/api';
import styles from './TopBar.module.css';
import { aBoolean, aString, listOf, nullable, readAnswer, shaped } from '../ipc/answerReader';

interface DocumentMemory {
  readonly documentType?: string | null;
  readonly language?: string | null;
  readonly tone?: string | null;
  readonly focus?: string | null;
  readonly constraints?: readonly string[] | null;
}

interface DocumentDetails {
  readonly summary?: string | null;
  readonly tags?: readonly string[] | null;
  readonly properties?: readonly DocumentProperty[] | null;
  readonly memory?: DocumentMemory | null;
  readonly created?: string | null;
  readonly modified?: string | null;
  readonly wordCount?: number | null;
  readonly source?: string | null;
  readonly id?: string | null;
}

export interface PropertiesPanelProps {
  readonly path: string;
  readonly onClose: () => void;
  /** The title button, whose presses do not count as outside the panel. */
  readonly anchor: HTMLElement | null;
}

/** The page learns that the file's front matter changed: the editor reloads it. */
function metadataChanged(): void {
  void getActiveEditor()?.reloadFrontmatter();
}

function DraftTitle({ path, onClose }: { readonly path: string; readonly onClose: () => void }) {
  const entry = useVirtualDocumentsStore((state) => state.entries[path]);
  const inputRef = useRef<HTMLInputElement | null>(null);
  useEffect(() => inputRef.current?.select(), []);
  if (entry === undefined) return null;
  return (
    <div className={styles.panelSection}>
      <input
        ref={inputRef}
        className={styles.titleField}
        aria-label="Title"
        placeholder="Untitled"
        value={entry.title}
        onChange={(event) => {
          useVirtualDocumentsStore.getState().setTitle(path, event.target.value);
          draftAutosave.notifyMetaChange(path);
        }}
        onKeyDown={(event) => {
          if (event.key !== 'Enter') return;
          event.preventDefault();
          const name = buildVirtualSaveName(entry.title.trim(), entry.extension || '.md');
          onClose();
          void saveDraftAsFile(path, name === '' ? undefined : name);
        }}
      />
      <p className={styles.note}>Renaming keeps it a draft · Enter to save to disk.</p>
    </div>
  );
}

function EditableValue({ value, onCommit, maxLength }: { readonly value: string; readonly onCommit: (text: string) => void; readonly maxLength?: number }) {
  const [editing, setEditing] = useState(false);
  const [text, setText] = useState(value);
  const cancelled = useRef(false);
  if (!editing) {
    return (
      <button type="button" className={styles.valueButton} onClick={() => { setText(value); setEditing(true); }}>
        {value === '' ? '(empty)' : value}
      </button>
    );
  }
  return (
    <input
      className={styles.inlineField}
      autoFocus
      value={text}
      maxLength={maxLength}
      onChange={(event) => setText(event.target.value)}
      onKeyDown={(event) => {
        if (event.key === 'Enter') event.currentTarget.blur();
        if (event.key === 'Escape') {
          event.stopPropagation();
          cancelled.current = true;
          event.currentTarget.blur();
        }
      }}
      onBlur={() => {
        setEditing(false);
        if (cancelled.current) {
          cancelled.current = false;
          return;
        }
        onCommit(text);
      }}
    />
  );
}

const MEMORY_FIELDS: readonly { readonly key: keyof DocumentMemory; readonly label: string }[] = [
  { key: 'documentType', label: 'Type' },
  { key: 'language', label: 'Language' },
  { key: 'tone', label: 'Tone' },
  { key: 'focus', label: 'Focus' },
];

function FileProperties({ path, onPathChange, closing }: { readonly path: string; readonly onPathChange: (path: string) => void; readonly closing: React.MutableRefObject<(() => void) | null> }) {
  const [details, setDetails] = useState<DocumentDetails | null>(null);
  const [ownExceptions, setExceptions] = useState<ExceptionsState | null>(null);
  // A document open in the editor keeps its exceptions in the shared store; the panel shows that.
  const exceptions = useExceptionsForPath(path) ?? ownExceptions;
  const [exceptionError, setExceptionError] = useState<string | null>(null);
  const [title, setTitle] = useState(getFileBasename(path));
  const lastTitle = useRef(getFileBasename(path));
  const [description, setDescription] = useState('');
  const descriptionTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const pendingDescription = useRef<string | null>(null);
  const [tagInput, setTagInput] = useState('');
  const [adding, setAdding] = useState<{ key: string; value: string } | null>(null);
  const [analyzing, setAnalyzing] = useState(false);
  const [memoryError, setMemoryError] = useState<string | null>(null);
  const [newConstraint, setNewConstraint] = useState<string | null>(null);
  const [showDetails, setShowDetails] = useState(false);
  const titleRef = useRef<HTMLInputElement | null>(null);
  const pathRef = useRef(path);
  pathRef.current = path;

  const load = useCallback(async (target: string) => {
    try {
      const answer = readAnswer('get_document_details', await documentDetails.get(target), nullable(shaped<DocumentDetails>()));
      setDetails(answer ?? {});
      setDescription(answer?.summary ?? '');
    } catch (error) {
      console.warn('Failed to load document details:', error);
    }
  }, []);

  useEffect(() => {
    void load(path);
    void playbooks.exceptions
      .read(path)
      .then((state) => setExceptions(state as ExceptionsState))
      .catch(() => setExceptions(null));
  }, [path, load]);

  useEffect(() => titleRef.current?.select(), []);

  const update = useCallback(
    async (updates: object) => {
      const from = pathRef.current;
      try {
        const answer = await documentDetails.update(from, updates);
        if (typeof answer === 'string' && answer !== '' && answer !== from) {
          syncPathChange(from, answer);
          onPathChange(answer);
        } else {
          metadataChanged();
        }
      } catch (error) {
        console.warn('Failed to update document details:', error);
      }
    },
    [onPathChange],
  );

  const flushDescription = useCallback(() => {
    if (descriptionTimer.current !== null) clearTimeout(descriptionTimer.current);
    descriptionTimer.current = null;
    const text = pendingDescription.current;
    pendingDescription.current = null;
    if (text !== null) void update({ summary: text });
  }, [update]);

  useEffect(() => {
    closing.current = flushDescription;
    return () => {
      flushDescription();
      closing.current = null;
    };
  }, [closing, flushDescription]);

  const rename = async () => {
    const name = title.trim();
    if (name === '' || name === lastTitle.current) return;
    lastTitle.current = name;
    const target = buildRenameTarget(path, name);
    if (target === path) return;
    try {
      await renameFile(path, target);
      syncPathChange(path, target);
      onPathChange(target);
      void useDocumentsStore.getState().fetchDocuments();
    } catch (error) {
      console.warn('Failed to rename file:', error);
      const base = getFileBasename(path);
      lastTitle.current = base;
      setTitle(base);
    }
  };

  if (details === null) return <div className={styles.panelSection}>Loading...</div>;
  const tags = details.tags ?? [];
  const properties = details.properties ?? [];
  const memory = details.memory ?? {};
  const constraints = memory.constraints ?? [];
  const hasMemory = MEMORY_FIELDS.some((field) => typeof memory[field.key] === 'string' && memory[field.key] !== '') || constraints.length > 0;
  const setTags = (next: string[]) => {
    setDetails({ ...details, tags: next });
    void update({ tags: next });
  };
  const setProperties = (next: DocumentProperty[]) => {
    setDetails({ ...details, properties: next });
    void update({ properties: next });
  };
  const setMemoryField = (key: keyof DocumentMemory, value: string) => {
    setDetails({ ...details, memory: { ...memory, [key]: value } });
    void update({ memory: { [key]: value } });
  };
  const setConstraints = (next: string[]) => {
    setDetails({ ...details, memory: { ...memory, constraints: next } });
    void update({ memory: { constraints: next } });
  };
  const keyError = adding === null ? null : propertyKeyError(adding.key, properties);

  const changeExceptions = async (action: () => Promise<unknown>, announce: boolean) => {
    try {
      setExceptions(readAnswer('playbook exceptions', await action(), shaped<ExceptionsState>({ trusted: aBoolean, hash: aString, exceptions: listOf(shaped<PlaybookException>()) })));
      setExceptionError(null);
      void refreshExceptionsForPath(path);
      if (announce) metadataChanged();
    } catch (error) {
      setExceptionError(typeof error === 'string' || error instanceof Error ? errorText(error) : 'The exceptions could not be changed.');
    }
  };

  return (
    <>
      <div className={styles.panelSection}>
        <input
          ref={titleRef}
          className={styles.titleField}
          aria-label="Title"
          placeholder={getFileBasename(path)}
          value={title}
          onChange={(event) => setTitle(event.target.value)}
          onKeyDown={(event) => {
            if (event.key === 'Enter') event.currentTarget.blur();
          }}
          onBlur={() => void rename()}
        />
      </div>
      <div className={styles.panelSection}>
        <textarea
          className={styles.description}
          aria-label="Description"
          placeholder="Add a description..."
          value={description}
          onChange={(event) => {
            setDescription(event.target.value);
            event.target.style.height = 'auto';
            event.target.style.height = `${Math.min(96, event.target.scrollHeight)}px`;
            pendingDescription.current = event.target.value;
            if (descriptionTimer.current !== null) clearTimeout(descriptionTimer.current);
            descriptionTimer.current = setTimeout(flushDescription, DESCRIPTION_SAVE_DELAY_MS);
          }}
        />
      </div>
      <div className={`${styles.panelSection} ${styles.tags}`}>
        {tags.map((tag) => (
          <span key={tag} className={styles.chip}>
            {tag}
            <button type="button" className={styles.chipRemove} title={`Remove tag "${tag}"`} aria-label={`Remove tag "${tag}"`} onClick={() => setTags(tags.filter((item) => item !== tag))}>
              ×
            </button>
          </span>
        ))}
        <input
          className={styles.tagInput}
          aria-label="Add tag"
          placeholder="+"
          value={tagInput}
          onChange={(event) => setTagInput(event.target.value)}
          onKeyDown={(event: KeyboardEvent<HTMLInputElement>) => {
            if (event.key === 'Enter') {
              event.preventDefault();
              const next = addTag(tags, tagInput);
              setTagInput('');
              if (next !== null) setTags(next);
            } else if (event.key === 'Backspace' && tagInput === '' && tags.length > 0) {
              setTags(tags.slice(0, -1));
            }
          }}
          onBlur={() => {
            const next = addTag(tags, tagInput);
            setTagInput('');
            if (next !== null) setTags(next);
          }}
        />
      </div>
      <div className={styles.panelSection}>
        {properties.map((property) => (
          <div key={property.key} className={styles.propertyRow}>
            <span className={styles.propertyKey}>{property.key}</span>
            <EditableValue
              value={formatPropertyValue(property.value) === '(empty)' ? '' : formatPropertyValue(property.value)}
              onCommit={(text) => setProperties(properties.map((item) => (item.key === property.key ? { key: item.key, value: parsePropertyValue(text) } : item)))}
            />
            <button type="button" className={styles.chipRemove} title={`Remove ${property.key}`} aria-label={`Remove ${property.key}`} onClick={() => setProperties(properties.filter((item) => item.key !== property.key))}>
              ×
            </button>
          </div>
        ))}
        {adding === null ? (
          <button type="button" className={styles.linkButton} onClick={() => setAdding({ key: '', value: '' })}>
            + Add property
          </button>
        ) : (
          <div className={styles.propertyRow}>
            <input className={styles.inlineField} autoFocus placeholder="key" value={adding.key} onChange={(event) => setAdding({ ...adding, key: event.target.value })} onKeyDown={(event) => event.key === 'Escape' && (event.stopPropagation(), setAdding(null))} />
            <input
              className={styles.inlineField}
              placeholder="value (comma-separated for lists)"
              value={adding.value}
              onChange={(event) => setAdding({ ...adding, value: event.target.value })}
              onKeyDown={(event) => {
                if (event.key === 'Escape') {
                  event.stopPropagation();
                  setAdding(null);
                } else if (event.key === 'Enter' && keyError === null) {
                  setProperties([...properties, { key: adding.key.trim(), value: parsePropertyValue(adding.value) }]);
                  setAdding(null);
                }
              }}
            />
            <button
              type="button"
              className={styles.chipRemove}
              disabled={keyError !== null}
              title={keyError ?? undefined}
              onClick={() => {
                setProperties([...properties, { key: adding.key.trim(), value: parsePropertyValue(adding.value) }]);
                setAdding(null);
              }}
            >
              ✓
            </button>
            <button type="button" className={styles.chipRemove} title="Cancel" aria-label="Cancel" onClick={() => setAdding(null)}>
              ×
            </button>
            {keyError !== null && adding.key.trim() !== '' && <p className={styles.fieldError}>{keyError}</p>}
          </div>
        )}
      </div>
      {exceptions !== null && exceptions.exceptions.length > 0 && (
        <div className={styles.panelSection}>
          <h3 className={styles.sectionHeader}>Playbook exceptions</h3>
          {!exceptions.trusted && (
            <div className={styles.note}>
              These exceptions came with the file and are not applied.{' '}
              <button type="button" className={styles.linkButton} onClick={() => void changeExceptions(() => playbooks.exceptions.confirm(path, exceptions.hash), false)}>
                Apply these exceptions
              </button>{' '}
              <button type="button" className={styles.linkButton} onClick={() => void changeExceptions(() => playbooks.exceptions.clear(path), true)}>
                Remove all
              </button>
            </div>
          )}
          {exceptions.exceptions.map((exception) => (
            <div key={`${exception.playbook}:${exception.position}`} className={styles.exception}>
              <div className={styles.propertyRow}>
                <strong>{exception.position}</strong>
                <button
                  type="button"
                  className={styles.chipRemove}
                  title="Remove this exception"
                  aria-label={`Remove the exception for ${exception.position}`}
                  onClick={() =>
                    void changeExceptions(
                      () => playbooks.exceptions.remove(path, { document: exception.document, playbook: exception.playbook, position: exception.position, accepted_text: exception.accepted_text ?? null }),
                      true,
                    )
                  }
                >
                  ×
                </button>
              </div>
              <div className={styles.note}>
                {[exception.playbook, exception.date].filter(Boolean).join(' · ')}
                {exceptions.document_id !== undefined && exceptions.document_id !== null && exception.document !== exceptions.document_id && ' · from another document, not applied'}
              </div>
              <div>{exception.accepted_text ?? 'Accepted without this clause.'}</div>
              {exception.note !== undefined && exception.note !== null && <div className={styles.note}>{exception.note}</div>}
            </div>
          ))}
          {exceptionError !== null && <p className={styles.fieldError}>{exceptionError}</p>}
        </div>
      )}
      <div className={styles.panelSection}>
        <div className={styles.propertyRow}>
          <h3 className={styles.sectionHeader}>AI Memory</h3>
          <button
            type="button"
            className={styles.linkButton}
            title="Analyze document"
            disabled={analyzing}
            onClick={() => {
              setAnalyzing(true);
              setMemoryError(null);
              documentDetails
                .bootstrapMemory({ path, provider: 'Local' })
                .then(async () => {
                  await load(pathRef.current);
                  metadataChanged();
                })
                .catch((error: unknown) => {
                  console.warn('Memory bootstrap failed:', error);
                  setMemoryError(errorText(error));
                })
                .finally(() => setAnalyzing(false));
            }}
          >
            {analyzing ? 'Analyzing...' : 'Analyze'}
          </button>
        </div>
        {memoryError !== null && <p className={styles.fieldError}>{memoryError}</p>}
        {!hasMemory && !analyzing && memoryError === null && <p className={styles.note}>No memories about this document yet.</p>}
        {MEMORY_FIELDS.map((field) => {
          const value = memory[field.key];
          if (typeof value !== 'string' || value === '') return null;
          return (
            <div key={field.key} className={styles.propertyRow}>
              <span className={styles.propertyKey}>{field.label}</span>
              <EditableValue value={value} onCommit={(text) => setMemoryField(field.key, text.trim())} />
              <button type="button" className={styles.chipRemove} title="Remove" aria-label="Remove" onClick={() => setMemoryField(field.key, '')}>
                ×
              </button>
            </div>
          );
        })}
        {constraints.map((constraint, index) => (
          <div key={`${index}:${constraint}`} className={styles.propertyRow}>
            <EditableValue
              value={constraint}
              maxLength={CONSTRAINT_MAX_LENGTH}
              onCommit={(text) => {
                const trimmed = text.trim();
                if (trimmed === constraint) return;
                setConstraints(trimmed === '' ? constraints.filter((_, at) => at !== index) : constraints.map((item, at) => (at === index ? trimmed : item)));
              }}
            />
            <button type="button" className={styles.chipRemove} title="Remove" aria-label="Remove" onClick={() => setConstraints(constraints.filter((_, at) => at !== index))}>
              ×
            </button>
          </div>
        ))}
        {newConstraint === null ? (
          <button type="button" className={styles.chipRemove} title="Add" aria-label="Add" onClick={() => setNewConstraint('')}>
            +
          </button>
        ) : (
          <input
            className={styles.inlineField}
            autoFocus
            placeholder="New constraint..."
            maxLength={CONSTRAINT_MAX_LENGTH}
            value={newConstraint}
            onChange={(event) => setNewConstraint(event.target.value)}
            onKeyDown={(event) => {
              if (event.key === 'Enter') event.currentTarget.blur();
              if (event.key === 'Escape') {
                event.stopPropagation();
                setNewConstraint(null);
              }
            }}
            onBlur={() => {
              const text = (newConstraint ?? '').trim();
              setNewConstraint(null);
              if (text !== '') setConstraints([...constraints, text]);
            }}
          />
        )}
      </div>
      <div className={styles.panelSection}>
        <button type="button" className={styles.linkButton} onClick={() => setShowDetails(!showDetails)}>
          File details {showDetails ? '▾' : '▸'}
        </button>
        {showDetails && (
          <dl className={styles.details}>
            <dt>Created</dt>
            <dd>{formatDetailDate(details.created)}</dd>
            <dt>Modified</dt>
            <dd>{formatDetailDate(details.modified)}</dd>
            <dt>Words</dt>
            <dd>{formatWordCount(details.wordCount)}</dd>
            {details.source !== undefined && details.source !== null && (
              <>
                <dt>Source</dt>
                <dd>{details.source}</dd>
              </>
            )}
            <dt>ID</dt>
            <dd>{details.id ?? ''}</dd>
          </dl>
        )}
      </div>
    </>
  );
}

export function PropertiesPanel({ path, onClose, anchor }: PropertiesPanelProps) {
  const panelRef = useRef<HTMLDivElement | null>(null);
  const [currentPath, setCurrentPath] = useState(path);
  const closing = useRef<(() => void) | null>(null);
  useEffect(() => setCurrentPath(path), [path]);

  const close = useCallback(() => {
    closing.current?.();
    onClose();
  }, [onClose]);

  useEffect(() => {
    // Registered after the press that opened the panel, so that press never closes it.
    const onPress = (event: MouseEvent) => {
      const target = event.target instanceof Node ? event.target : null;
      if (target === null || panelRef.current?.contains(target) === true || anchor?.contains(target) === true) return;
      close();
    };
    const onKey = (event: globalThis.KeyboardEvent) => {
      if (event.key === 'Escape' && !event.defaultPrevented) close();
    };
    document.addEventListener('mousedown', onPress, true);
    document.addEventListener('keydown', onKey);
    return () => {
      document.removeEventListener('mousedown', onPress, true);
      document.removeEventListener('keydown', onKey);
    };
  }, [anchor, close]);

  return (
    <div ref={panelRef} className={styles.panel} role="dialog" aria-label="Document properties" data-testid="properties-panel">
      {isVirtualPath(currentPath) ? (
        <DraftTitle path={currentPath} onClose={close} />
      ) : (
        <FileProperties key={currentPath} path={currentPath} onPathChange={setCurrentPath} closing={closing} />
      )}
    </div>
  );
}
