// Undo and redo of the CSV grid in bursts: the changes that follow each other with less than 300 ms
// between them are one step, so typing a word into a cell is undone at once.

export const BURST_QUIET_MS = 300;
export const HISTORY_LIMIT = 100;

export interface HistoryClock {
  setTimeout(run: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
}

const realClock: HistoryClock = { setTimeout: (run, ms) => setTimeout(run, ms), clearTimeout: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>) };

export class GridHistory<T> {
  private m_undo: T[] = [];
  private m_redo: T[] = [];
  private m_burstStart: T | null = null;
  private m_timer: unknown = null;

  constructor(private readonly m_clock: HistoryClock = realClock) {}

  /** Notes that the grid `before` is about to be replaced by a change; answers whether the change begins a step. */
  change(before: T): boolean {
    const begins = this.m_burstStart === null;
    if (begins) this.m_burstStart = before;
    if (this.m_timer !== null) this.m_clock.clearTimeout(this.m_timer);
    this.m_timer = this.m_clock.setTimeout(() => this.closeBurst(), BURST_QUIET_MS);
    return begins;
  }

  closeBurst(): void {
    if (this.m_timer !== null) this.m_clock.clearTimeout(this.m_timer);
    this.m_timer = null;
    if (this.m_burstStart === null) return;
    this.m_undo.push(this.m_burstStart);
    if (this.m_undo.length > HISTORY_LIMIT) this.m_undo.shift();
    this.m_redo = [];
    this.m_burstStart = null;
  }

  /** Whether a step is being made: the next change, soon enough, goes into it. */
  get inStep(): boolean {
    return this.m_burstStart !== null;
  }

  get canUndo(): boolean {
    return this.m_burstStart !== null || this.m_undo.length > 0;
  }

  get canRedo(): boolean {
    return this.m_burstStart === null && this.m_redo.length > 0;
  }

  /** The grid to show instead of `current`, or null when there is nothing to undo. */
  undo(current: T): T | null {
    this.closeBurst();
    const previous = this.m_undo.pop();
    if (previous === undefined) return null;
    this.m_redo.push(current);
    return previous;
  }

  redo(current: T): T | null {
    this.closeBurst();
    const next = this.m_redo.pop();
    if (next === undefined) return null;
    this.m_undo.push(current);
    return next;
  }

  clear(): void {
    if (this.m_timer !== null) this.m_clock.clearTimeout(this.m_timer);
    this.m_timer = null;
    this.m_undo = [];
    this.m_redo = [];
    this.m_burstStart = null;
  }
}
