// The cloud chat endpoint of the maker's API, which runs Ostrels in cloud mode without the back end.

import { request, streamPost, type StreamHandle } from './apiClient';
import type { StreamEvent } from './serverSentEvents';

export const CLOUD_CHAT_PATH = '/api/llm/chat';
export const CLIENT_PROTOCOL = 2;

export interface CloudChatRequest {
  readonly messages: readonly { readonly role: 'user' | 'assistant'; readonly content: string }[];
  readonly system?: string;
  readonly max_tokens?: number;
  readonly model_mode?: 'fast' | 'quality';
  readonly reasoning?: unknown;
  readonly client_protocol: typeof CLIENT_PROTOCOL;
}

export interface CloudChatAnswer {
  readonly content: string;
  readonly model: string;
  readonly stop_reason?: string | null;
}

export const chat = (body: CloudChatRequest): Promise<CloudChatAnswer> => request<CloudChatAnswer>(CLOUD_CHAT_PATH, { method: 'POST', body });

export const streamChat = (body: CloudChatRequest, onEvent: (event: StreamEvent) => void, onError?: (error: unknown) => void): StreamHandle =>
  streamPost(CLOUD_CHAT_PATH, { ...body, stream: true }, onEvent, onError);
