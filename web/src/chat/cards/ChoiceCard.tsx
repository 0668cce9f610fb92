// The agent's questions for the user: choices, a line of text or yes/no; once answered, the answers.

import { useRef, useState, type KeyboardEvent } from 'react';
import { CardHeader } from './CardHeader';
import type { ChoicePrompt, ChoiceResultData } from '../types';
import styles from '../Chat.module.css';

function OptionList({ prompt, value, onChoose }: { readonly prompt: ChoicePrompt; readonly value: string | undefined; readonly onChoose: (value: string) => void }) {
  const buttons = useRef<(HTMLButtonElement | null)[]>([]);
  const options = prompt.options ?? [];
  const onKeyDown = (event: KeyboardEvent<HTMLButtonElement>, index: number) => {
    const step = event.key === 'ArrowDown' || event.key === 'ArrowRight' ? 1 : event.key === 'ArrowUp' || event.key === 'ArrowLeft' ? -1 : 0;
    if (step !== 0) {
      event.preventDefault();
      buttons.current[Math.min(options.length - 1, Math.max(0, index + step))]?.focus();
    }
  };
  return (
    <div role="listbox" aria-label={prompt.question} className={styles.optionList}>
      {options.map((option, index) => (
        <button
          key={option.value}
          ref={(element) => {
            buttons.current[index] = element;
          }}
          type="button"
          role="option"
          aria-selected={value === option.value}
          title={option.description}
          className={value === option.value ? `${styles.option} ${styles.optionChosen}` : styles.option}
          onKeyDown={(event) => onKeyDown(event, index)}
          onClick={() => onChoose(option.value)}
        >
          {option.label}
        </button>
      ))}
    </div>
  );
}

export function ChoiceCard({ choice, onSubmit }: { readonly choice: ChoiceResultData; readonly onSubmit: (answers: Record<string, string>) => Promise<void> }) {
  const [answers, setAnswers] = useState<Record<string, string>>({});
  const [submitting, setSubmitting] = useState(false);
  if (choice.status === 'answered') {
    return (
      <div className={styles.card} data-testid="choice-card">
        <CardHeader icon="help-circle" title="User Input">
          <span className={styles.badge}>✅ Answered</span>
        </CardHeader>
        {choice.prompts.map((prompt) => (
          <p key={prompt.id} className={styles.cardLine}>
            <strong>{prompt.question}</strong> {prompt.answer !== undefined && prompt.answer !== '' ? prompt.answer : '(no answer)'}
          </p>
        ))}
      </div>
    );
  }
  const set = (id: string, value: string) => setAnswers((current) => ({ ...current, [id]: value }));
  const ready = choice.prompts.every((prompt) => prompt.required !== true || (answers[prompt.id] ?? '').trim() !== '');
  return (
    <div className={styles.card} data-testid="choice-card">
      <CardHeader icon="help-circle" title="Input Required" />
      {choice.context !== undefined && choice.context !== '' && <p className={styles.cardLine}>{choice.context}</p>}
      {choice.prompts.map((prompt) => (
        <div key={prompt.id} className={styles.prompt}>
          <div className={styles.question}>
            {prompt.question}
            {prompt.required === true && <span className={styles.required}> *</span>}
          </div>
          {prompt.type === 'choice' && <OptionList prompt={prompt} value={answers[prompt.id]} onChoose={(value) => set(prompt.id, value)} />}
          {prompt.type === 'text' && (
            <input
              className={styles.textAnswer}
              aria-label={prompt.question}
              placeholder={prompt.default ?? 'Enter your answer...'}
              value={answers[prompt.id] ?? ''}
              onChange={(event) => set(prompt.id, event.target.value)}
            />
          )}
          {prompt.type === 'confirm' && (
            <div className={styles.optionList}>
              {(['yes', 'no'] as const).map((value) => (
                <button key={value} type="button" aria-pressed={answers[prompt.id] === value} className={answers[prompt.id] === value ? `${styles.option} ${styles.optionChosen}` : styles.option} onClick={() => set(prompt.id, value)}>
                  {value === 'yes' ? 'Yes' : 'No'}
                </button>
              ))}
            </div>
          )}
        </div>
      ))}
      <button
        type="button"
        className={styles.primaryButton}
        disabled={!ready || submitting}
        onClick={() => {
          setSubmitting(true);
          void onSubmit(answers).finally(() => setSubmitting(false));
        }}
      >
        {submitting ? 'Submitting...' : 'Submit Answers'}
      </button>
    </div>
  );
}
