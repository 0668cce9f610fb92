// The agent's plan: its steps with their status and results, and how many are done.

import { ProgressBar } from '../../components/ProgressBar';
import { CardHeader } from './CardHeader';
import type { PlanResultData, PlanStepStatus } from '../types';
import styles from '../Chat.module.css';

const SIGNS: Readonly<Record<PlanStepStatus, string>> = { pending: '⬜', in_progress: '🔄', completed: '✅', skipped: '⏭' };

export function PlanCard({ plan }: { readonly plan: PlanResultData }) {
  const total = plan.steps.length;
  const completed = plan.steps.filter((step) => step.status === 'completed').length;
  return (
    <div className={styles.card} data-testid="plan-card">
      <CardHeader icon="list-checks" title={plan.title !== '' ? plan.title : 'Execution Plan'}>
        {total > 0 && completed === total && <span className={styles.badge}>Plan completed</span>}
      </CardHeader>
      <ProgressBar value={total === 0 ? 0 : completed / total} aria-label="Plan progress" />
      <p className={styles.cardLine}>
        {completed} of {total} steps completed
      </p>
      <ol className={styles.planSteps}>
        {plan.steps.map((step, index) => (
          <li key={step.id} data-current={index === plan.currentStepIndex && step.status !== 'completed' ? 'true' : undefined}>
            <span aria-hidden="true">{SIGNS[step.status]}</span> {step.description}
            {step.result !== undefined && step.result !== '' && <div className={styles.stepResult}>{step.result}</div>}
          </li>
        ))}
      </ol>
    </div>
  );
}
