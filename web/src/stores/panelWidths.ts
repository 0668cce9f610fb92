// The widths of the side panels: limits, clamping, and the widths shown for a given window width.
// The stored widths are the user's choice and are never lowered by a narrow window; only the widths
// shown are.

export const EXPLORER_LIMITS = { min: 180, max: 420, default: 260 } as const;
export const CHAT_LIMITS = { min: 280, max: 560, default: 320 } as const;
/** The least the centre keeps between the panels. */
export const CENTRE_MIN_WIDTH = 400;
/** How far an arrow key moves a resize handle. */
export const RESIZE_KEY_STEP = 16;

export interface PanelLimits {
  readonly min: number;
  readonly max: number;
  readonly default: number;
}

/** A width clamped to the panel's limits and rounded; anything not a finite number is the default. */
export function clampPanelWidth(width: unknown, limits: PanelLimits): number {
  if (typeof width !== 'number' || !Number.isFinite(width)) return limits.default;
  return Math.round(Math.min(limits.max, Math.max(limits.min, width)));
}

export interface PanelLayoutInput {
  readonly windowWidth: number;
  readonly storedExplorerWidth: number;
  readonly storedChatWidth: number;
  readonly sidebarPinned: boolean;
  readonly chatShown: boolean;
}

export interface PanelLayout {
  readonly explorerWidth: number;
  readonly chatWidth: number;
  /** The drag maxima of the two handles. */
  readonly explorerMax: number;
  readonly chatMax: number;
}

/** `wanted`, but no more than `room`; when the room is at most the panel's minimum, the minimum. */
function fitInto(wanted: number, room: number, min: number): number {
  return room <= min ? min : Math.min(wanted, room);
}

/** The widths shown, keeping the centre at least 400 wide where the window allows it. */
export function computePanelLayout(input: PanelLayoutInput): PanelLayout {
  const storedExplorer = clampPanelWidth(input.storedExplorerWidth, EXPLORER_LIMITS);
  const storedChat = clampPanelWidth(input.storedChatWidth, CHAT_LIMITS);
  const explorerTaken = input.sidebarPinned ? storedExplorer : 0;

  const chatRoom = input.windowWidth - explorerTaken - CENTRE_MIN_WIDTH;
  const chatWidth = fitInto(storedChat, chatRoom, CHAT_LIMITS.min);

  const explorerRoom = input.windowWidth - (input.chatShown ? chatWidth : 0) - CENTRE_MIN_WIDTH;
  const explorerWidth = fitInto(storedExplorer, explorerRoom, EXPLORER_LIMITS.min);

  const explorerMax = fitInto(EXPLORER_LIMITS.max, explorerRoom, EXPLORER_LIMITS.min);
  const chatRoomAfterExplorer = input.windowWidth - (input.sidebarPinned ? explorerWidth : 0) - CENTRE_MIN_WIDTH;
  const chatMax = fitInto(CHAT_LIMITS.max, chatRoomAfterExplorer, CHAT_LIMITS.min);

  return { explorerWidth, chatWidth, explorerMax, chatMax };
}
