// Requests from elsewhere in the page to open one template in the library's editor. The section may
// not be shown when a request is made, so the last request is also kept for the section to take
// when it mounts.

export const EDIT_DOCUMENT_TEMPLATE_REQUEST = 'ostrel:edit-document-template-request';

let remembered: string | null = null;

export function requestEditDocumentTemplate(id: string): void {
  remembered = id;
  window.dispatchEvent(new CustomEvent(EDIT_DOCUMENT_TEMPLATE_REQUEST, { detail: { id } }));
}

/** The template id requested since the last take, or null; taking it clears it. */
export function takeEditDocumentTemplateRequest(): string | null {
  const id = remembered;
  remembered = null;
  return id;
}
