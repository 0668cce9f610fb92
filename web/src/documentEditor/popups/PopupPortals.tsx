// Renders the content of every open editor popup into its container; the page chooses the content by
// popup id.

import type { ReactNode } from 'react';
import { createPortal } from 'react-dom';
import { popupRegistry, type RegisteredPopup } from '../../popups/popupRegistry';

export interface PopupPortalsProps {
  /** The content of a popup, or null for one the page does not draw. */
  readonly render: (popup: RegisteredPopup) => ReactNode;
}

export function PopupPortals({ render }: PopupPortalsProps) {
  const popups = popupRegistry((state) => state.popups);
  return <>{popups.map((popup) => createPortal(render(popup), popup.container, popup.id))}</>;
}
