// The part of a chat message that markers are made from: its id, its type and its result.

import type { ResultMessageData } from '../ostrelResults/api';

export interface MarkerMessage extends ResultMessageData {
  readonly id: string;
  readonly messageType: string;
}

export const MARKER_MESSAGE_TYPES: readonly string[] = ['annotations_result', 'traffic_light_result', 'playbook_result'];
