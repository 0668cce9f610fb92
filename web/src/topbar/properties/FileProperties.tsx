// The properties of a document file, a section each: its title (renaming the file), description,
// tags, custom properties, playbook exceptions, AI memory and file details. Every edit goes to the
// file at once (documentDetails.ts); the panel's state follows it first.

import type { MutableRefObject } from 'react';
import type { DocumentProperty } from '../propertyRules';
import { CustomProperties } from './CustomProperties';
import { DescriptionField } from './DescriptionField';
import { useDocumentDetails, type DocumentMemory } from './documentDetails';
import { FileDetails } from './FileDetails';
import { MemorySection } from './MemorySection';
import { PlaybookExceptions, usePlaybookExceptions } from './PlaybookExceptions';
import { TagsField } from './TagsField';
import { TitleField } from './TitleField';
import styles from '../TopBar.module.css';

export interface FilePropertiesProps {
  readonly path: string;
  readonly onPathChange: (path: string) => void;
  /** Set to what must be written before the panel closes. */
  readonly closing: MutableRefObject<(() => void) | null>;
}

export function FileProperties({ path, onPathChange, closing }: FilePropertiesProps) {
  const { details, setDetails, description, setDescription, update, reload } = useDocumentDetails(path, onPathChange);
  const { exceptions, setOwn } = usePlaybookExceptions(path);

  if (details === null) return <div className={styles.panelSection}>Loading...</div>;
  const memory = details.memory ?? {};
  const setTags = (tags: string[]) => {
    setDetails({ ...details, tags });
    void update({ tags });
  };
  const setProperties = (properties: DocumentProperty[]) => {
    setDetails({ ...details, properties });
    void update({ properties });
  };
  const setMemoryField = (key: keyof DocumentMemory, value: string) => {
    setDetails({ ...details, memory: { ...memory, [key]: value } });
    void update({ memory: { [key]: value } });
  };
  const setConstraints = (constraints: string[]) => {
    setDetails({ ...details, memory: { ...memory, constraints } });
    void update({ memory: { constraints } });
  };

  return (
    <>
      <TitleField path={path} onPathChange={onPathChange} />
      <DescriptionField value={description} onChange={setDescription} update={update} closing={closing} />
      <TagsField tags={details.tags ?? []} onChange={setTags} />
      <CustomProperties properties={details.properties ?? []} onChange={setProperties} />
      <PlaybookExceptions path={path} exceptions={exceptions} setOwn={setOwn} />
      <MemorySection path={path} memory={memory} onField={setMemoryField} onConstraints={setConstraints} reload={reload} />
      <FileDetails details={details} />
    </>
  );
}
