// Web-import requests that arrived by deep link and wait for the user's confirmation.

import { create } from 'zustand';

export interface DeeplinkRequestsState {
  pending: unknown[];
  add(requests: readonly unknown[]): void;
  remove(request: unknown): void;
}

export const useDeeplinkRequests = create<DeeplinkRequestsState>()((set) => ({
  pending: [],
  add: (requests) => set((state) => ({ pending: [...state.pending, ...requests] })),
  remove: (request) => set((state) => ({ pending: state.pending.filter((entry) => entry !== request) })),
}));
