// The page-wide part of the Ostrels, installed once by the start-up: the catalogue's refresh on
// window focus and the chat's palette and result cards.

import { installOstrelsFocusRefresh } from './catalogue';
import { connectChat } from './chatConnection';

export function installOstrels(): () => void {
  const stopRefresh = installOstrelsFocusRefresh();
  const disconnect = connectChat();
  return () => {
    stopRefresh();
    disconnect();
  };
}
