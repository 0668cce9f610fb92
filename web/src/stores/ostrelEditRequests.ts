// Requests from elsewhere in the page (the quick actions' menu, a card) to open the Ostrels section
// on a recipe's editor or on the placements editor. The section may not exist yet when a request is
// made, so the last request is also kept here for the section to take when it mounts.

export const EDIT_OSTREL_REQUEST = 'ostrel:edit-ostrel-request';
export const EDIT_PLACEMENTS_REQUEST = 'ostrel:edit-placements-request';

export type EditRequest = { readonly kind: 'ostrel'; readonly ostrelId: string } | { readonly kind: 'placements' };

let remembered: EditRequest | null = null;

export function requestEditOstrel(ostrelId: string): void {
  remembered = { kind: 'ostrel', ostrelId };
  window.dispatchEvent(new CustomEvent(EDIT_OSTREL_REQUEST, { detail: { ostrelId } }));
}

export function requestEditPlacements(): void {
  remembered = { kind: 'placements' };
  window.dispatchEvent(new Event(EDIT_PLACEMENTS_REQUEST));
}

/** The request made since the last take, or null; taking it clears it. */
export function takeEditRequest(): EditRequest | null {
  const request = remembered;
  remembered = null;
  return request;
}
