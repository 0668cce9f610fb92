// The page-wide part of the Ostrels, installed once by the start-up: the catalogue's refresh on
// window focus, the chat's palette and result cards, and the clearing of background-completion
// marks when their document is opened.

import { installOstrelsFocusRefresh } from './catalogue';
import { connectChat } from './chatConnection';
import { installBackgroundMarksClearing } from '../documents/api';

export function installOstrels(): () => void {
  const stopRefresh = installOstrelsFocusRefresh();
  const disconnect = connectChat();
  const stopClearing = installBackgroundMarksClearing();
  return () => {
    stopRefresh();
    disconnect();
    stopClearing();
  };
}
