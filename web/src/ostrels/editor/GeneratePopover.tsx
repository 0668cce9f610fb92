// The popover that drafts the template with the model: a short description (the recipe's own to
// start with), a hint about the mode, and Generate. A template that is not blank is replaced only
// after the user agrees.

import { useState } from 'react';
import { toast } from 'sonner';
import { FloatingSurface } from '../../components/FloatingSurface';
import { confirm } from '../../stores/dialogStore';
import { errorText } from '../../ipc/answer';
import { currentMode } from '../models/modelRequest';
import { generateTemplate, type TemplateDraftInput } from './generateTemplate';
import styles from './RecipeEditor.module.css';

export interface GeneratePopoverProps {
  readonly anchor: HTMLElement;
  readonly initialDescription: string;
  readonly currentTemplate: string;
  readonly request: Omit<TemplateDraftInput, 'description'>;
  onGeneratingChange(generating: boolean): void;
  onTemplate(template: string): void;
  onClose(): void;
}

export function GeneratePopover({ anchor, initialDescription, currentTemplate, request, onGeneratingChange, onTemplate, onClose }: GeneratePopoverProps) {
  const [description, setDescription] = useState(initialDescription);
  const [running, setRunning] = useState(false);

  const run = async () => {
    setRunning(true);
    onGeneratingChange(true);
    try {
      const template = await generateTemplate({ ...request, description });
      if (template === '') {
        toast.error('The model returned an empty template.');
        return;
      }
      if (currentTemplate.trim() !== '') {
        const replace = await confirm({ title: 'Replace template?', message: 'Replace the current template with the generated one?', confirmLabel: 'Replace', destructive: true });
        if (!replace) return;
      }
      onTemplate(template);
      onClose();
    } catch (error) {
      toast.error(errorText(error) || 'Template generation failed');
    } finally {
      setRunning(false);
      onGeneratingChange(false);
    }
  };

  return (
    <FloatingSurface anchor={anchor} onClose={onClose} role="dialog" aria-label="Generate template" className={styles.generatePopover}>
      <textarea
        className={styles.textarea}
        rows={3}
        autoFocus
        placeholder="Describe what this Ostrel should do…"
        aria-label="Description for the template"
        value={description}
        onChange={(event) => setDescription(event.target.value)}
      />
      <p className={styles.hint}>
        {currentMode() === 'cloud' ? 'Only the template body is generated; the other fields stay as they are.' : 'Using your local model — drafts can be rough; edit after.'}
      </p>
      <div className={styles.popoverActions}>
        <button type="button" className={styles.smallButton} onClick={onClose}>
          Cancel
        </button>
        <button type="button" className={styles.primaryButton} disabled={running || description.trim() === ''} onClick={() => void run()}>
          {running ? 'Generating…' : 'Generate'}
        </button>
      </div>
    </FloatingSurface>
  );
}
