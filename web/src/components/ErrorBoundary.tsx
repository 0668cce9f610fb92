// Keeps a failure while drawing one region of the page inside that region: the rest of the page, its
// stores and the close guard stay, so unsaved work is not lost with the broken view.

import { Component, type ErrorInfo, type ReactNode } from 'react';
import styles from './ErrorBoundary.module.css';

export interface ErrorBoundaryProps {
  /** The region's name, used in the log and the message. */
  readonly region: string;
  readonly children?: ReactNode;
}

interface ErrorBoundaryState {
  readonly error: Error | null;
}

export class ErrorBoundary extends Component<ErrorBoundaryProps, ErrorBoundaryState> {
  override state: ErrorBoundaryState = { error: null };

  static getDerivedStateFromError(error: unknown): ErrorBoundaryState {
    return { error: error instanceof Error ? error : new Error(String(error)) };
  }

  override componentDidCatch(error: unknown, info: ErrorInfo): void {
    console.error(`[ErrorBoundary] ${this.props.region} failed:`, error, info.componentStack);
  }

  override render(): ReactNode {
    if (this.state.error === null) return this.props.children;
    return (
      <div role="alert" className={styles.regionError} data-testid={`region-error-${this.props.region}`}>
        <p className={styles.regionErrorTitle}>This part of the window stopped working.</p>
        <p className={styles.regionErrorText}>{this.state.error.message}</p>
        <button type="button" className={styles.button} onClick={() => this.setState({ error: null })}>
          Try again
        </button>
      </div>
    );
  }
}
